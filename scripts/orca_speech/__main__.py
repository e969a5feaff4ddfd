import sys

from orca_speech.cli import main

sys.exit(main(sys.argv[1:]))
