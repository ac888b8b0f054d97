/*
 * Defines the window's one import request record, used on the user-interface thread.
 */
#include "import_request.h"

ImportRequestRecord ImportRequest;
