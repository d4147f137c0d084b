#pragma once

#include <string>
#include <string_view>

#include "base/scheme_request.h"

namespace marovel {

// A handler's reply in the terms WebView2 takes an intercepted request's response in: a status,
// a reason phrase, the headers as one text and the body.
struct InterceptedReply {
  int status = 200;
  std::string reason;      // never empty
  std::string headerText;  // "Name: value\r\n" for each header
  std::string body;
};

// The engine has no way to end an intercepted request as a network error, and a request it is
// handed back unanswered goes on to the network, where S.localhost is this computer: whatever
// listens there would get the page's request. A failed load is therefore answered 403 with no
// header and no body. The shell's schemes are on origins of their own, so a page's request to
// one is cross-origin; without the CORS header the page's fetch fails as on a network error,
// and it reads nothing. A status no response may have, or an unfit reason, is replaced by the
// standard one, so that a handler's slip cannot bend the status line.
InterceptedReply interceptedReplyOf(SchemeResponse response);

// Each header as "Name: value\r\n". A header whose name is not a token or whose value holds a
// control character other than a tab is left out, not the whole reply: it could otherwise
// smuggle in a header of its own, and the rest of the reply stays as the handler meant it, as
// the GTK engine also leaves out such a header.
std::string interceptedHeaderText(const HeaderList& headers);

// "OK" for 200 and so on; "Unknown" for a status without a standard phrase.
std::string_view standardReasonPhrase(int status);

}  // namespace marovel
