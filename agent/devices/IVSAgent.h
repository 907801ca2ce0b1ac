#pragma once
// The device agent of an analytics channel of an analytics server.
#include "agent/api/IIVSAgent.h"
#include "agent/devices/MetadataSourceAgent.h"

extern template class TMetadataSourceAgent<IIVSAgent>;

class CIVSAgent : public TMetadataSourceAgent<IIVSAgent> {};
