"""A Python module that a bench script needs and the Python running it may lack: Debian's
package of it is installed with scripts/install-deps.sh, and as that package serves the
system's Python, a script run on another one (a pyenv shim, a venv) may have to hand the work
over to SYSTEM_PYTHON."""

import importlib
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SYSTEM_PYTHON = "/usr/bin/python3"


class NotInstalled(Exception):
    """scripts/install-deps.sh could not install the package."""


def ImportOrInstall(module, package):
    """The module named module; when this Python has none, the Debian package is installed and
    the import tried again. None when the package is there but this Python still cannot import
    the module; NotInstalled when the package could not be installed."""
    try:
        return importlib.import_module(module)
    except ImportError:
        pass
    if subprocess.run(["bash", os.path.join(ROOT, "scripts", "install-deps.sh"),
                       package]).returncode != 0:
        raise NotInstalled(package)
    # The finders cache the folders' listings: without this, a module that has just appeared
    # may still go unseen.
    importlib.invalidate_caches()
    try:
        return importlib.import_module(module)
    except ImportError:
        return None


def OtherSystemPython():
    """SYSTEM_PYTHON when it exists and is not the Python running this script, else None."""
    if os.path.exists(SYSTEM_PYTHON) and \
            os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
        return SYSTEM_PYTHON
    return None
