/*
 * Pairs each kind of notice with its fixed text and buttons.
 */
#include "window/page_notice.h"

namespace marovel {

PageNotice pageNotice(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::NotResponding:
      return {kind,
              "The page is not responding",
              {{"_Wait", NoticeAction::Wait}, {"_Reload", NoticeAction::Reload}}};
    case NoticeKind::ReloadedAfterEnd:
      return {kind,
              "The page stopped and was loaded again; anything not saved on the page was lost",
              {}};
  }
  // Reached only by a value outside the enumerators, which gets an empty notice.
  return {kind, {}, {}};
}

}  // namespace marovel
