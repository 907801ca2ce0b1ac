#pragma once
// Release of the view and view-profile trees an agent keeps beyond one call.
// A tree has one owner: either every node belongs to `ctx` (read from a
// reply, or made with the binding's soap_instantiate_* / soap_new_* and
// soap_strdup), or every node was made with new (and a CustomViewItem's
// parameterXMLString with new[]) and ctx is null. Children go first; the
// lists the released nodes were in are emptied.
struct soap;

namespace XavoVorunManagementService {
class ViewFolder;
class View;
class ViewProfileFolder;
} // namespace XavoVorunManagementService

namespace xaagent {

void ReleaseViewTree(XavoVorunManagementService::ViewFolder* folder, soap* ctx);
void ReleaseView(XavoVorunManagementService::View* view, soap* ctx);
void ReleaseViewProfileFolderTree(XavoVorunManagementService::ViewProfileFolder* folder, soap* ctx);

} // namespace xaagent
