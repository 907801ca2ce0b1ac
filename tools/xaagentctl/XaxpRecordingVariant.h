#pragma once
// The xaxp entry of the recording command's variant table: a new Xaxp
// recording-server agent (the engine's Xaxp manager answers it).
#include <memory>

class CRecordingServerAgent;

std::unique_ptr<CRecordingServerAgent> MakeXaxpRecordingVariant();
