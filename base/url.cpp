/*
 * Turns address text into a Url whose parts and text agree, so that origin checks can rest on
 * either. parseAbsoluteUrl tries the short path for plain origins first; other text is
 * percent-encoded after its authority, parsed by Boost.URL, reduced to parts by fromBoost, then
 * parsed again to confirm the result. resolveUrl joins a reference to a base and ends in the same
 * fromBoost. Text that cannot be parsed comes back as an Error.
 */
#include "base/url.h"

#include "base/ascii_case.h"
#include "base/serialised_origin.h"
#include "base/utf8.h"

#include <algorithm>
#include <boost/url/grammar/error.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>
#include <cctype>

namespace marovel {
namespace {

int defaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

Result<Url> fromBoost(boost::urls::url url) {
  // The parser ends a port at its last digit and takes what follows as the path, so "h:8x/"
  // would read as port 8 and path "x/". A path after an authority starts with "/".
  if (url.has_authority() && !url.encoded_path().empty() && url.encoded_path().front() != '/') {
    return Error{"URL port is not a number"};
  }
  url.normalize_scheme();
  url.normalize_authority();
  Url out;
  out.scheme = lowerAscii(url.scheme());
  out.hasAuthority = url.has_authority();
  if (out.isWeb() && (!out.hasAuthority || url.encoded_host().empty())) {
    return Error{"URL has no host"};
  }
  if (out.hasAuthority) {
    out.host =
        lowerAscii(url.host_type() == boost::urls::host_type::ipv6 ? std::string(url.encoded_host())
                                                                   : std::string(url.host()));
    if (url.has_port()) {
      if (url.port().empty()) {
        url.remove_port();
      } else {
        const std::string digits(url.port());
        // The length is tested first, so std::stoul sees at most five digits and cannot overflow.
        if (digits.size() > 5 || std::stoul(digits) > 65535) {
          return Error{"URL port is out of range"};
        }
        const int port = static_cast<int>(std::stoul(digits));
        if (port == defaultPort(out.scheme)) {
          url.remove_port();
        } else {
          out.port = static_cast<std::uint16_t>(port);
        }
      }
    }
  }
  if (out.isWeb() && url.encoded_path().empty()) url.set_path_absolute(true);
  out.path = std::string(url.encoded_path());
  out.query = std::string(url.encoded_query());
  out.fragment = std::string(url.encoded_fragment());
  // Copied last, so that a removed port and an added root path show in the text.
  out.text = std::string(url.buffer());
  return out;
}

}  // namespace

int Url::effectivePort() const { return port ? *port : defaultPort(scheme); }

std::string Url::origin() const {
  if (!hasAuthority || host.empty()) return "null";
  std::string result = scheme + "://" + host;
  if (port) result += ":" + std::to_string(*port);
  return result;
}

Result<Url> originAddress(const Url& url) {
  if (!url.hasAuthority || url.host.empty()) return Error{"the URL has an opaque origin"};
  return parseAbsoluteUrl(url.origin());
}

namespace {

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Browsers follow the WHATWG URL standard, which takes characters in paths, queries and
// fragments that RFC 3986 refuses (spaces, "|", "{}", "[]", a second "#", a bare "%").
// Percent-encoding them after the authority lets such page addresses parse; the scheme and
// authority, which decide the origin, are left exactly as given.
std::string encodeBeyondAuthority(std::string_view text) {
  // The first colon ends the scheme. Text without one is returned unchanged and left for the
  // parser to refuse.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::string(text);
  std::size_t rest = colon + 1;
  if (text.substr(rest, 2) == "//") {
    rest = text.find_first_of("/?#", rest + 2);
    if (rest == std::string_view::npos) return std::string(text);
  }
  static constexpr std::string_view kRefused = "\"<>\\^`{|}[]";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(text.substr(0, rest));
  bool inFragment = false;
  for (std::size_t i = rest; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // A "%" without two hex digits after it is literal: "100%" becomes "100%25", while "%20" is
    // kept and not encoded twice.
    const bool strayPercent =
        c == '%' && !(i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]));
    // Tested before `inFragment` is set, so the first "#" still opens the fragment: "#a#b" becomes
    // "#a%23b".
    const bool secondHash = c == '#' && inFragment;
    if (c == '#') inFragment = true;
    if (byte <= 0x20 || byte >= 0x7F || kRefused.find(c) != std::string_view::npos ||
        strayPercent || secondHash) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Result<Url> parseAbsoluteUrl(std::string_view text) {
  if (auto origin = readSerialisedOrigin(text)) return std::move(*origin);
  return parseAbsoluteUrlInFull(text);
}

Result<Url> parseAbsoluteUrlInFull(std::string_view text) {
  const std::string encoded = encodeBeyondAuthority(text);
  auto parsed = boost::urls::parse_uri(encoded);
  if (!parsed) return Error{"not an absolute URL: " + parsed.error().message()};
  auto url = fromBoost(boost::urls::url(*parsed));
  if (!url) return url;
  // Origins are judged on the normalised text: it must read back as the same scheme, host and
  // port, or the text and the parts would name different places.
  auto again = boost::urls::parse_uri(url->text);
  if (!again) return Error{"URL does not read back as itself"};
  auto reread = fromBoost(boost::urls::url(*again));
  if (!reread || reread->text != url->text || reread->scheme != url->scheme ||
      reread->host != url->host || reread->port != url->port) {
    return Error{"URL does not read back as itself"};
  }
  return url;
}

Result<Url> resolveUrl(const Url& base, std::string_view reference) {
  auto baseView = boost::urls::parse_uri(base.text);
  if (!baseView) return Error{"base is not an absolute URL"};
  auto ref = boost::urls::parse_uri_reference(reference);
  if (!ref) return Error{"not a URL reference: " + ref.error().message()};
  boost::urls::url resolved;
  auto rv = boost::urls::resolve(*baseView, *ref, resolved);
  if (!rv) return Error{"cannot resolve URL: " + rv.error().message()};
  return fromBoost(std::move(resolved));
}

bool sameOrigin(const Url& a, const Url& b) {
  // URLs without an authority never match, not even themselves. Schemes with no known default port
  // yield -1 on both sides, so two such URLs without a port can still match.
  return a.hasAuthority && b.hasAuthority && a.scheme == b.scheme && a.host == b.host &&
         a.effectivePort() == b.effectivePort();
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Works in two passes, because one character may be spread over several escapes: "%C3%A9" must
// become two bytes before they can be judged as one sequence.
std::string percentDecodeLossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      // Steps over both digits, so decoded output is not decoded again: "%2541" gives "%41", not
      // "A".
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  // Command names are ASCII, with nothing to check.
  if (std::none_of(bytes.begin(), bytes.end(),
                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return bytes;
  }
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Advances a single byte, so a valid character right after a bad byte is kept; a sequence
      // cut short gives one U+FFFD for each of its bytes.
      ++i;
    } else {
      out.append(bytes, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace marovel
