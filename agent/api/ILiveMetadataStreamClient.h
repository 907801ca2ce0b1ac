#pragma once
// The live metadata client of an analytics or metadata device: blocks arrive
// as FrameGot with width and height 0.
#include "agent/api/IStreamClient.h"

class ILiveMetadataStreamClient : public virtual IStreamClient {};
