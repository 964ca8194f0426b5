#pragma once
// A scene object that knows the application: core reaching up to app.
#include "engine/app/Application.h"
