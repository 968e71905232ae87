/*
 * Gives the headless back end a fixed screen: a 1920 by 1080 monitor whose work area leaves 40
 * pixels at the bottom, until SetScreen replaces both rectangles.
 */
#include "HeadlessDisplay.h"

namespace nimbo::detail {

namespace {

constexpr LONG kScreenWidth = 1920;
constexpr LONG kScreenHeight = 1080;
constexpr LONG kTaskBarHeight = 40;

}  // namespace

HeadlessDisplay::HeadlessDisplay()
    : m_monitor{0, 0, kScreenWidth, kScreenHeight},
      m_work{0, 0, kScreenWidth, kScreenHeight - kTaskBarHeight} {}

void HeadlessDisplay::Screen(RECT& monitor, RECT& work) const {
    monitor = m_monitor;
    work = m_work;
}

void HeadlessDisplay::SetScreen(const RECT& monitor, const RECT& work) {
    m_monitor = monitor;
    m_work = work;
}

}  // namespace nimbo::detail
