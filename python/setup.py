"""pip install ./python: builds the filter library and the native module from this tree.

Debian's packages are the only registry, so install with the system's pybind11 and
setuptools into a virtual environment that sees them:

    /usr/bin/python3 -m venv --system-site-packages ENV
    ENV/bin/pip install --no-build-isolation ./python

The module compiles the host engine (the session, the item decoder, the renderer, the
outputs) from host/, so that it renders as drawview does; the filter library is built from
the tree too and put inside the package, where the module loads it first, and so is the ODG
writer's module, which the engine loads from beside itself on the first ODG render.
"""

import os
import platform
import shlex
import subprocess
import sysconfig

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

# Compiles in parallel: DRAWFILTER_BUILD_JOBS jobs (default: one per core).
ParallelCompile("DRAWFILTER_BUILD_JOBS").install()

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.dirname(HERE)
CORE = os.path.join(TREE, "host")



def cmake_list(path, opening):
    """The file names of the CMake list that opens with `opening` (one name a line up to
    the closing parenthesis), so that the build here follows the CMake build's lists."""
    with open(os.path.join(TREE, path)) as f:
        lines = f.read().split("\n")
    start = lines.index(opening) + 1
    names = []
    for line in lines[start:]:
        if line.strip() == ")":
            return names
        names.append(line.strip())
    raise RuntimeError("no end to %s in %s" % (opening, path))


FILTER_SOURCES = cmake_list("CMakeLists.txt", "set(DRAWFILTER_SOURCES") + [
    "platform/memory_posix.cpp"]
# The run-length decoder's SSE2 window loop, as the CMake build adds it where SSE2 is there
# (x86-64 always has it).
if platform.machine() in ("x86_64", "AMD64"):
    FILTER_SOURCES.append("stream/data_bytes_sse2.cpp")
# The host engine, and the encoder its make grammar writes with.
CORE_SOURCES = cmake_list("host/CMakeLists.txt", "add_library(drawhost STATIC") + [
    "odg/odg_target.cpp", "../tools/encoder/drawing_encoder.cpp"]
# The ODG writer's module, with the document generator's libraries that only it links.
ODG_SOURCES = cmake_list("host/CMakeLists.txt", "set(DRAWHOST_ODG_SOURCES")
ODG_MODULE = "libdrawodg.so"
CAIRO = ["cairo", "cairo-ft", "cairo-svg", "cairo-pdf", "cairo-png", "fontconfig", "zlib"]
ODF = ["libodfgen-0.1", "librevenge-0.0", "cairo", "zlib"]


def pkg_config(option, packages=CAIRO):
    return shlex.split(subprocess.check_output(["pkg-config", option, *packages], text=True))


def version():
    with open(os.path.join(TREE, "CMakeLists.txt")) as f:
        for line in f:
            if line.startswith("project(drawfilter VERSION"):
                return line.split()[2]
    raise RuntimeError("no project version in CMakeLists.txt")


MULTIARCH = sysconfig.get_config_var("MULTIARCH") or ""
INSTALLED_FILTER = os.path.join("/usr/lib", MULTIARCH, "libdrawfilter.so.1")
INSTALLED_ODG = os.path.join("/usr/lib", MULTIARCH, "drawfilter", ODG_MODULE)


class BuildWithFilter(build_ext):
    """Builds the filter library beside the module, with the flags of its CMake target:
    no exceptions or RTTI, hidden symbols but the twenty entry points; and the ODG writer's
    module beside it, its one entry point shown."""

    def run(self):
        super().run()
        objects = self.compiler.compile(
            [os.path.join(TREE, s) for s in FILTER_SOURCES], output_dir=self.build_temp,
            include_dirs=[os.path.join(TREE, "include"), TREE],
            extra_postargs=["-std=c++20", "-O2", "-fPIC", "-fno-exceptions", "-fno-rtti",
                            "-fvisibility=hidden", "-fvisibility-inlines-hidden"])
        target = os.path.join(self.build_lib, "drawfilter", "libdrawfilter.so.1")
        self.compiler.link_shared_object(
            objects, target, target_lang="c++",
            extra_postargs=["-Wl,-soname,libdrawfilter.so.1", "-Wl,--no-undefined"])
        objects = self.compiler.compile(
            [os.path.join(CORE, s) for s in ODG_SOURCES],
            output_dir=os.path.join(self.build_temp, "odg"),
            include_dirs=[os.path.join(TREE, "include"), TREE],
            extra_postargs=["-std=c++20", "-O2", "-fPIC", "-fvisibility=hidden",
                            "-fvisibility-inlines-hidden"] + pkg_config("--cflags", ODF))
        self.compiler.link_shared_object(
            objects, os.path.join(self.build_lib, "drawfilter", ODG_MODULE), target_lang="c++",
            extra_postargs=["-Wl,--no-undefined"] + pkg_config("--libs", ODF))


native = Pybind11Extension(
    "drawfilter._native",
    [os.path.join("src", "module.cpp")] +
    [os.path.relpath(os.path.join(CORE, s), HERE) for s in CORE_SOURCES],
    include_dirs=[TREE, os.path.join(TREE, "include"), os.path.join(TREE, "tools", "encoder")],
    # No build tree to look in: the ODG writer beside the module, else the system's.
    define_macros=[("DRAWHOST_ODG", "1"), ("DRAWHOST_ODG_MODULE_NAME", '"%s"' % ODG_MODULE),
                   ("DRAWHOST_ODG_BUILD_DIR", '""'), ("DRAWHOST_ODG_BUILD_MODULE", '""'),
                   ("DRAWHOST_ODG_FROM_BINDIR", '""'),
                   ("DRAWHOST_ODG_INSTALL_MODULE", '"%s"' % INSTALLED_ODG),
                   ("DRAWVIEW_BUILD_FILTER", '"%s"' % INSTALLED_FILTER),
                   ("DRAWVIEW_INSTALL_FILTER", '"%s"' % INSTALLED_FILTER),
                   ("DRAWVIEW_VERSION", '"%s"' % version())],
    extra_compile_args=pkg_config("--cflags"),
    extra_link_args=pkg_config("--libs"),
    cxx_std=20,
)

setup(
    name="drawfilter",
    version=version(),
    description="Structured Graphics Format drawings: read, render, convert on Dask",
    packages=["drawfilter"],
    package_data={"drawfilter": ["py.typed", "*.pyi"]},
    ext_modules=[native],
    cmdclass={"build_ext": BuildWithFilter},
    python_requires=">=3.9",
)
