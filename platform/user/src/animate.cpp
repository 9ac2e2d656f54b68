// Animation control: an animation is accepted and "played" without frames; the control keeps
// whether it plays and tells its parent when it starts and stops.
#include "dialog_internal.h"

namespace qxvu {
namespace {

struct AnimateState : ControlState {
  bool open = false;
  bool playing = false;
  std::u16string name;
  WORD id = 0;
  int from = 0, to = -1, repeat = 0;
};

}  // namespace

LRESULT CALLBACK AnimateProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  AnimateState* s = EnsureState<AnimateState>(h);
  if (!s) return 0;
  switch (m) {
    case ACM_OPENW: {
      LPCWSTR name = reinterpret_cast<LPCWSTR>(lp);
      if (s->playing) {
        s->playing = false;
        NotifyParentCommand(h, ACN_STOP);
      }
      s->open = name != nullptr;
      s->id = name && IS_INTRESOURCE(name) ? (WORD)(uintptr_t)name : 0;
      s->name = name && !IS_INTRESOURCE(name) ? std::u16string(name) : std::u16string();
      if (s->open && (Find(h)->style & ACS_AUTOPLAY)) SendMessageW(h, ACM_PLAY, (WPARAM)-1, MAKELPARAM(0, 0xFFFF));
      return TRUE;
    }
    case ACM_PLAY:
      if (!s->open) return FALSE;
      s->repeat = (int)wp;
      s->from = LOWORD(lp);
      s->to = (SHORT)HIWORD(lp);
      if (!s->playing) {
        s->playing = true;
        NotifyParentCommand(h, ACN_START);
      }
      return TRUE;
    case ACM_STOP:
      if (s->playing) {
        s->playing = false;
        NotifyParentCommand(h, ACN_STOP);
      }
      return TRUE;
    case ACM_ISPLAYING:
      return s->playing;
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
