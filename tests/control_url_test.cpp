#include "cli/control_url.h"

#include <gtest/gtest.h>

#include <string>

namespace nimbro {
namespace {

constexpr const char* kInvalid = "--control deve ser uma URL absoluta HTTP ou HTTPS válida";
constexpr const char* kUserInfo = "--control não pode incluir usuário ou senha na URL";
constexpr const char* kPlainHTTP =
    "HTTP só é permitido para endereços de loopback; use HTTPS ou confirme o risco com --insecure-http";
constexpr const char* kScheme = "--control deve usar o esquema https (ou http quando permitido)";

TEST(ValidateControlURLTest, Messages) {
  struct Case {
    const char* name;
    std::string raw;
    bool insecureHTTP;
    const char* want;  // nullptr: accepted
  };
  const Case cases[] = {
      {"https with path and query", "https://control.example.com/a/b?x=1&y", false, nullptr},
      {"https with port", "https://control.example.com:8443", false, nullptr},
      {"scheme in capitals", "HTTPS://control.example.com", false, nullptr},
      {"mixed-case http to localhost", "hTTp://localhost:8080", false, nullptr},
      {"localhost", "http://localhost", false, nullptr},
      {"LOCALHOST", "http://LOCALHOST:8080/", false, nullptr},
      {"localhost with one dot", "http://localhost.:8080", false, nullptr},
      {"127.0.0.1", "http://127.0.0.1:8080", false, nullptr},
      {"other 127 address", "http://127.45.6.7", false, nullptr},
      {"bracketed ::1", "http://[::1]", false, nullptr},
      {"bracketed ::1 with port", "http://[::1]:8080/x", false, nullptr},
      {"IPv4-mapped loopback", "http://[::ffff:127.0.0.1]:80", false, nullptr},
      {"empty port", "http://localhost:/", false, nullptr},
      {"hash in path", "https://control.example.com/a#b", false, nullptr},
      {"escaped non-ASCII host byte", "https://caf%C3%A9.example", false, nullptr},
      {"empty query", "https://control.example.com?", false, nullptr},
      {"zone on an IPv6 literal", "https://[fe80::1%25eth0]:443", false, nullptr},
      {"http to a name", "http://control.example.com", false, kPlainHTTP},
      {"http to a private address", "http://192.168.1.10:8080", false, kPlainHTTP},
      {"private address with insecure http", "http://192.168.1.10:8080", true, nullptr},
      {"name beginning with localhost.", "http://localhost.example", false, kPlainHTTP},
      {"localhost with two dots", "http://localhost..", false, kPlainHTTP},
      {"IPv6 with zone is not loopback", "http://[::1%25lo]", false, kPlainHTTP},
      {"leading zero is not an address", "http://127.0.0.01", false, kPlainHTTP},
      {"three-part address", "http://127.0.1", false, kPlainHTTP},
      {"mapped non-loopback", "http://[::ffff:10.0.0.1]", false, kPlainHTTP},
      {"empty host name with port", "http://:8080", false, kPlainHTTP},
      {"user and password", "https://user:secret@control.example.com", false, kUserInfo},
      {"empty user info", "https://@control.example.com", false, kUserInfo},
      {"user info with insecure http", "http://u@10.0.0.1", true, kUserInfo},
      {"user info before bad scheme", "ftp://user@control.example.com", false, kUserInfo},
      {"other scheme", "ftp://control.example.com", false, kScheme},
      {"other scheme with insecure http", "ws://control.example.com", true, kScheme},
      {"empty", "", false, kInvalid},
      {"path only", "/control", false, kInvalid},
      {"no scheme", "control.example.com", false, kInvalid},
      {"leading space", " https://control.example.com", false, kInvalid},
      {"trailing space", "https://control.example.com ", false, kInvalid},
      {"space in host", "https://control example.com", false, kInvalid},
      {"starts with colon", "://control.example.com", false, kInvalid},
      {"missing //", "https:control.example.com", false, kInvalid},
      {"single slash", "https:/control.example.com", false, kInvalid},
      {"empty authority", "http:///x", false, kInvalid},
      {"authority of user info only", "https://user@/x", false, kInvalid},
      {"bad port", "https://control.example.com:https", false, kInvalid},
      {"two ports", "https://control.example.com:80:443", false, kInvalid},
      {"unbracketed IPv6", "http://::1", false, kInvalid},
      {"unclosed bracket", "http://[::1", false, kInvalid},
      {"port glued to bracket", "http://[::1]8080", false, kInvalid},
      {"brackets around a name", "http://[localhost]", false, kInvalid},
      {"brackets around IPv4", "http://[127.0.0.1]", false, kInvalid},
      {"bracket inside a name", "https://a[::1]", false, kInvalid},
      {"empty zone", "https://[fe80::1%25]", false, kInvalid},
      {"zone escaping a slash", "https://[fe80::1%25a%2Fb]", false, kInvalid},
      {"tab", "https://control.example.com/\t", false, kInvalid},
      {"line feed", "https://control.example.com\n", false, kInvalid},
      {"NUL", std::string("https://a\0b", 11), false, kInvalid},
      {"DEL", "https://control.example.com\x7f", false, kInvalid},
      {"hash in host", "https://control#x.example.com", false, kInvalid},
      {"brace in host", "https://{x}.example.com", false, kInvalid},
      {"escaped ASCII in host", "https://%41.example.com", false, kInvalid},
      {"broken escape in path", "https://control.example.com/%zz", false, kInvalid},
      {"bad user info byte", "https://us er@control.example.com", false, kInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Error err = validateControlURL(c.raw, c.insecureHTTP);
    if (c.want == nullptr) {
      EXPECT_FALSE(err) << err.message();
      continue;
    }
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(), c.want);
    EXPECT_EQ(err.kind(), ErrorKind::Usage);
  }
}

TEST(IsLoopbackHostTest, Hosts) {
  struct Case {
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"localhost", true},
      {"LocalHost", true},
      {"localhost.", true},
      {"localho\u017ft", true},  // long s folds to s
      {"localhost..", false},
      {"localhost.example", false},
      {"localhos", false},
      {"", false},
      {".", false},
      {"127.0.0.1", true},
      {"127.255.255.255", true},
      {"127.0.0.1.", true},
      {"128.0.0.1", false},
      {"10.0.0.1", false},
      {"127.0.0.01", false},
      {"127.0.0.256", false},
      {"127.1", false},
      {"127.0.0.1.1", false},
      {"127..0.1", false},
      {"::1", true},
      {"0:0:0:0:0:0:0:1", true},
      {"0000::0001", true},
      {"::2", false},
      {"::", false},
      {"1::", false},
      {"::ffff:127.0.0.1", true},
      {"::FFFF:7f00:1", true},
      {"::ffff:128.0.0.1", false},
      {"::127.0.0.1", false},
      {"::1%lo", false},
      {"::ffff:127.0.0.1%eth0", false},
      {"%lo", false},
      {":::1", false},
      {"::1::", false},
      {"0:0:0:0:0:0:0:0:1", false},
      {"0:0:0:0:0:0:0:1::", false},
      {"00000::1", false},
      {"::ffff:127.0.0.1.1", false},
      {"0:0:0:0:0:ffff:127.0.0.1", true},
      {"0:0:0:0:ffff:127.0.0.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(isLoopbackHost(c.host), c.loopback);
  }
}

TEST(ValidateTimeoutTest, Texts) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"30s", true},   {"2m", true},   {"1.5h", true},  {"1h30m", true}, {"+90s", true}, {"250ms", true},
      {"1ns", true},   {"0", false},   {"+0", false},   {"0s", false},   {"0.0h", false}, {"-5m", false},
      {"-1ns", false}, {"", false},    {" 30s", false}, {"30s ", false}, {"30", false},  {"1d", false},
      {"2 m", false},  {"abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Error err = validateTimeout(c.text);
    if (c.ok) {
      EXPECT_FALSE(err) << err.message();
      continue;
    }
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(), "--timeout deve ser uma duração positiva, como 30s ou 2m");
    EXPECT_EQ(err.kind(), ErrorKind::Usage);
  }
}

}  // namespace
}  // namespace nimbro
