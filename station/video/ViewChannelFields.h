#pragma once
// What the view manager keeps in the words of the station's channel record
// (ViewChannelInfo is laid out for the station and names some of its words
// only as the view manager's). Code that builds records for a view manager,
// or reads copies of them, uses these names.
#include "station/command/ViewChannelInfo.h"

namespace ViewChannelFields {

// Panes that show the record (raised when a pane gets it, lowered when a
// pane is emptied); the matrix server removes a record only while it is 0.
inline int& PaneCount(ViewChannelInfo& r) { return r.useCount; }
// Position in the view manager's list (kept in step by the manager).
inline int& RecordIndex(ViewChannelInfo& r) { return r.channel; }
inline int RecordIndex(const ViewChannelInfo& r) { return r.channel; }
// Tells records of the same camera and channel number apart.
inline int& InstanceNumber(ViewChannelInfo& r) { return r.viewManagerWords[0]; }
// The camera's stream channel number: the key its live channel is bound
// under (BindLiveChannel).
inline int& ChannelNumber(ViewChannelInfo& r) { return r.slotIndex; }
inline int ChannelNumber(const ViewChannelInfo& r) { return r.slotIndex; }
// Owners of the record; it is deleted when the count drops to 0.
inline int& OwnerCount(ViewChannelInfo& r) { return r.viewManagerCounters[0]; }
// While non-zero the record's panes show nothing.
inline int& Hidden(ViewChannelInfo& r) { return r.viewManagerCounters[1]; }
inline int Hidden(const ViewChannelInfo& r) { return r.viewManagerCounters[1]; }
// The id auto-scan cycles through and the preview hands back for dewarping.
inline int& ChannelId(ViewChannelInfo& r) { return r.viewManagerWord; }
inline int ChannelId(const ViewChannelInfo& r) { return r.viewManagerWord; }
// Dewarping of the record's pane switched on.
inline int& DewarpOn(ViewChannelInfo& r) { return r.dewarp.dewarpEnabled; }
// Lens type of the record's dewarper (-1 none) and the one to make again
// after a picture size change.
inline int& LensType(ViewChannelInfo& r) { return r.lensType; }
inline int& RecreateLensType(ViewChannelInfo& r) { return r.dewarp.lensTypeInUse; }
// Pictures in a row too small for the ImmerVision lens.
inline int& DewarpFailures(ViewChannelInfo& r) { return r.dewarp.viewManagerCount; }

} // namespace ViewChannelFields
