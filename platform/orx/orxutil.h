// Temporary directory and file names of the host.  The host's temporary
// directory is private to the process (made on first use, readable by its
// owner only) so that names inside it cannot be taken over by others.
#pragma once

#include "orx/orxapi.h"

#include "wyn/ustring.h"

namespace orxutil {

// The host's temporary directory (ORX_TEMP_DIR when set, otherwise a new
// directory under TMPDIR or /tmp, removed with its contents when the
// process ends); empty when none can be made.
ORX_API wyn::ex::UString orxTempDir();

// A name for a new directory inside `parent` (the host's temporary
// directory when empty), beginning with `prefix`; nothing of that name
// exists yet.  Each call gives another name.
ORX_API wyn::ex::UString tempDirName(const wyn::ex::UString& parent, const wyn::ex::UString& prefix);

// A name for a new file inside `directory` (the host's temporary directory
// when empty): `prefix`, a unique part and `extension` (given with or
// without its dot).
ORX_API wyn::ex::UString tempFileName(const wyn::ex::UString& directory, const wyn::ex::UString& prefix,
                                      const wyn::ex::UString& extension);

}  // namespace orxutil
