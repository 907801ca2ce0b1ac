#pragma once
// The one QApplication of the core test program (offscreen unless the
// environment names another platform).
class QApplication;

namespace xatest {

QApplication& QtApp();

} // namespace xatest
