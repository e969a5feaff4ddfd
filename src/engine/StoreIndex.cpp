#include "StoreIndex.h"

// The indexes themselves live with the model context (RecordIndex in model/ModelContext.h), which
// builds them in the pass that loads the store; StoreIndex only names them for the day engine.
