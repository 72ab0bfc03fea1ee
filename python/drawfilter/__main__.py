"""python3 -m drawfilter: the command line (convert)."""

import sys

from .convert import main

sys.exit(main())
