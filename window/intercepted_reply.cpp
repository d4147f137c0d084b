/*
 * Turns a handler's response into a reply whose status line and header lines are well formed. The
 * status is settled first, since the choice of reason depends on it; the headers are then filtered
 * into one text and the body is moved across unchanged. Nothing is kept between calls.
 */
#include "window/intercepted_reply.h"

#include <utility>

#include "window/header_field_text.h"

namespace marovel {
namespace {

// 1xx is left out because such a status is interim: a final response must still follow it.
bool isFinalStatus(int status) { return status >= 200 && status <= 599; }

}  // namespace

InterceptedReply interceptedReplyOf(SchemeResponse response) {
  if (response.failedLoad) return InterceptedReply{403, "Forbidden", {}, {}};
  InterceptedReply reply;
  reply.status = isFinalStatus(response.status) ? response.status : 500;
  // The handler's reason is kept only along with its status: 101 "Switching Protocols" becomes 500
  // "Internal Server Error", not 500 with the old phrase. An empty reason would pass
  // isHttpFieldText, so it is tested apart.
  const bool ownReason = reply.status == response.status && !response.reason.empty() &&
                         isHttpFieldText(response.reason);
  reply.reason =
      ownReason ? std::move(response.reason) : std::string(standardReasonPhrase(reply.status));
  reply.headerText = interceptedHeaderText(response.headers);
  reply.body = std::move(response.body);
  return reply;
}

std::string interceptedHeaderText(const HeaderList& headers) {
  std::string text;
  for (const auto& [name, value] : headers) {
    // An empty value passes and still gives a line; repeated names each keep a line of their own,
    // in the list's order.
    if (!isHttpToken(name) || !isHttpFieldText(value)) continue;
    text.append(name).append(": ").append(value).append("\r\n");
  }
  return text;
}

std::string_view standardReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 413:
      return "Content Too Large";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    // Accepted statuses can end here too: 299 with an empty reason goes out as 299 "Unknown",
    // which keeps the reason from being empty.
    default:
      return "Unknown";
  }
}

}  // namespace marovel
