#pragma once
// The generated bindings, for code that uses them: the envelope first, since
// each service header switches the envelope's definitions off
// (WITH_NOGLOBAL) for whatever is included after it.
#include "envH.h"

#include "XavoVorunBasicRecordingServiceH.h"
#include "XavoVorunManagementServiceH.h"
#include "XavoVorunRecordingServiceH.h"
