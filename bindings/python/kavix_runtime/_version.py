"""The package's version, which the build's metadata reads from here."""

__version__ = "1.2.0"
