#pragma once
// An IPv4 address field of four numbers 0..255. It always runs from left to
// right, also in a right-to-left dialog, since an address reads that way.
#include <QWidget>
#include <array>
#include <string>

class QLineEdit;

class CIPAddressEdit : public QWidget {
    Q_OBJECT

public:
    explicit CIPAddressEdit(QWidget* parent = nullptr);

    // All four numbers are filled in.
    bool IsComplete() const;
    // The address as "%d.%d.%d.%d" (empty fields count as 0).
    std::string Text() const;
    void SetField(int index, int value);
    QLineEdit* Field(int index) const { return m_fields[static_cast<size_t>(index)]; }
    void Clear();

signals:
    void changed();

private:
    std::array<QLineEdit*, 4> m_fields{};
};
