import sys

import kavix_runtime
from kavix_runtime import RuntimeFile, RuntimeFileError

path = sys.argv[1] if len(sys.argv) > 1 else "runtime.xml"
print("library", kavix_runtime.library_version(), "from", kavix_runtime.library_path())
try:
    with RuntimeFile(path) as runtime:
        runtime.enabled = True
        runtime.profile = "Movie"
        runtime.set_profile_info("Movie", "equalizer", "gain", "3")
        runtime.set_peripheral("{0.0.0.00000000}.{8f4b1e2a}", "speakers.tuning")
        print("selected profile:", runtime.profile)
except RuntimeFileError as error:  # not saved: error.code says why, error.text in full
    print(f"{error.code.name}: {error.text}", file=sys.stderr)
    sys.exit(1)
