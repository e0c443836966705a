"""Real terminal emulators as judges of gmk's screens (see scrolling.py)."""
