"""python3 -m drawfilter: the command line (convert)."""

import sys

from .convert import main

# The local cluster's workers are spawned processes that import the parent's main module
# again; the guard keeps them from running the command a second time.
if __name__ == "__main__":
    sys.exit(main())
