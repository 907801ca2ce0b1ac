/*
 * Stores a profile's fields by value: a new profile takes its id from NextLocalId, and Assign
 * overwrites all four fields.
 */
#include "agent/wrappers/ViewProfileWrapper.h"

#include "agent/wrappers/LocalId.h"

CViewProfileWrapper::CViewProfileWrapper()
    : m_id(xawrappers::NextLocalId())
{
}

void CViewProfileWrapper::Assign(const IViewProfileWrapper* other)
{
    // A null or self source leaves the profile unchanged.
    if (!other || other == this)
        return;
    m_index = other->GetIndex();
    m_name = other->GetName();
    m_id = other->GetId();
    other->GetMatrixItems(&m_matrixItems);
}

void CViewProfileWrapper::GetMatrixItems(std::vector<SMatrixItem>* items) const
{
    if (items)
        *items = m_matrixItems;
}
