#pragma once
// What every control of a skinned dialog knows of itself: its name in the
// skin and its position in the dialog's list of controls of its kind, by
// which it reports to the dialog.
#include <string>

class CSkinItem {
public:
    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int Position() const { return m_position; }
    void SetPosition(int position) { m_position = position; }

private:
    std::string m_name;
    int m_position = 0;
};
