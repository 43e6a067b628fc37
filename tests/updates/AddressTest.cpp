#include <gtest/gtest.h>

#include <string>

#include "platform/core/net/Address.h"

namespace tavik {
namespace {

const std::string kRefused = "refused: ";

/// The text of the address that the work makes, or why it is refused.
template <class Work>
std::string textOf(Work work) {
    try {
        return work().text();
    } catch (const AddressError& error) {
        return kRefused + error.what();
    }
}

std::string parsed(const std::string& text) {
    return textOf([&] { return Address::parse(text); });
}

TEST(Address, TakesOneFormOfEach) {
    const std::pair<const char*, const char*> rows[] = {
        {"https://Example.com/A/Feed.json?x=1#part", "https://example.com/A/Feed.json?x=1"},
        {"https://example.com:8443?q", "https://example.com:8443/?q"},
        {"https://[2001:DB8::1]:443/f", "https://[2001:db8::1]/f"},
        {"https://example.com:00443", "https://example.com/"},
        {"http://127.0.0.1:080/f", "http://127.0.0.1/f"},
        {"https://e.com/%61/./b/%2e%2E/%c3%a4%2f?%61/../", "https://e.com/a/%C3%A4%2F?%61/../"},
        {"https://e.com/../../f/.", "https://e.com/f/"},
        {"http://127.8.9.10/f", "http://127.8.9.10/f"},
        {"http://LOCALHOST/f", "http://localhost/f"},
        {"file://localhost/srv/a%20b", "file:///srv/a%20b"},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(parsed(text), expected);
    EXPECT_EQ(Address::parse("file:///srv/a%20b").filePath(), "/srv/a b");
    EXPECT_EQ(Address::parse("https://e.com/f?q").withPathSuffix(".sig").text(),
              "https://e.com/f.sig?q");
}

// Addresses that programs read differently, and those that must never be fetched.
TEST(Address, RefusesTheRestWithoutRepeatingIt) {
    const std::pair<const char*, const char*> rows[] = {
        {"", "begins with none"},
        {"https:example.com", "has no host"},
        {"https://user:secret@example.com/", "user name or a password"},
        {"http://example.com/", "another machine"},
        {"http://127.1/", "another machine"},
        {"http://0x7f000001/", "another machine"},
        {"http://[::2]/", "another machine"},
        {"https://[fe80::1%25eth0]/", "IPv6"},
        {"https://exa%6Dple.com/", "host name"},
        {"https://example.com:65536/", "port"},
        {"https://example.com\\@evil.com/", "percent-encoded"},
        {"https://example.com/\n", "percent-encoded"},
        {"https://ex\xC3\xA4mple.com/", "percent-encoded"},
        {"file://server/feed.json", "another machine"},
        {"file:///a%00b", "NUL"},
        {"file:///a/..%2Fb", "encoded slash"},
        {"file:///a%2fb", "encoded slash"},
        {"https://e.com/a/..%2f..%2Fb", "encoded slash"},
        {"https://e.com/a%2f%2e%2e/b", "encoded slash"},
        {"https://e.com/%zz", "hexadecimal"},
        {"https://e.com/a%2", "hexadecimal"},
    };
    for (const auto& [text, cause] : rows) {
        const std::string fault = parsed(text);
        EXPECT_NE(fault.find(cause), std::string::npos) << text << ": " << fault;
        EXPECT_EQ(fault.find("secret"), std::string::npos) << text << ": " << fault;
    }
    EXPECT_NE(parsed("https://e.com/" + std::string(Address::kMaxBytes, 'a')).find("longer"),
              std::string::npos);
}

TEST(Address, FollowsReferencesButNeverToAWeakerScheme) {
    struct {
        const char* base;
        const char* reference;
        std::string expected;
    } const rows[] = {
        {"https://e.com/a/f.json?q", "p.qpk", "https://e.com/a/p.qpk"},
        {"https://e.com/a/f.json?q", "?r", "https://e.com/a/f.json?r"},
        {"https://e.com/a/b/f", "../p?r=/../", "https://e.com/a/p?r=/../"},
        {"https://e.com/a/b/f", "../../../p", "https://e.com/p"},
        {"https://e.com", "p", "https://e.com/p"},
        {"https://e.com/f", "//other.com:8/p", "https://other.com:8/p"},
        {"http://127.0.0.1:1/f", "https://e.com/p", "https://e.com/p"},
        {"file:///srv/f.json", "p%20q.qpk", "file:///srv/p%20q.qpk"},
        {"https://e.com/f", "http://127.0.0.1/p", kRefused},
        {"https://e.com/f", "file:///etc/passwd", kRefused},
        {"http://127.0.0.1/f", "//e.com/p", kRefused},
        {"https://e.com/f", "//user@other.com/p", kRefused},
        {"https://e.com/f", "javascript:x", kRefused},
    };
    for (const auto& row : rows) {
        const auto target = textOf([&] { return Address::parse(row.base).follow(row.reference); });
        const bool isRefused = target.rfind(kRefused, 0) == 0;
        EXPECT_EQ(isRefused ? kRefused : target, row.expected) << row.base << " " << target;
    }
}

}  // namespace
}  // namespace tavik
