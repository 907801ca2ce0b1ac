#pragma once
// A generic dewarping library of the tests (libRuDodiVorRecorder.so): its
// engine object counts the calls the dewarper makes and keeps their last
// arguments, so a test sees what reached the engine and when. It processes a
// picture by copying it; MapPoint answers (x + 1, y + 2).
#include <cstdint>

struct RecordedDewarpCalls {
    int engines = 0; // made and not yet deleted
    int process = 0;
    int setFieldOfView = 0;
    int lastFieldOfView = 0;
    int setLensGeometry = 0;
    float lastLens[5] = {};
    int setOption = 0;
    bool lastOption = false;
    int processAnswer = 0; // what Process answers
};

using RuDodiVorRecorderCallsProc = RecordedDewarpCalls* (*)();
