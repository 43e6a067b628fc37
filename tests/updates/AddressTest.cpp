#include <gtest/gtest.h>

#include <string>

#include "platform/core/online/Address.h"

namespace tavik {
namespace {

std::string faultOf(const std::string& text) {
    try {
        return "taken as " + Address::parse(text).text();
    } catch (const AddressError& error) {
        return error.what();
    }
}

TEST(Address, TakesOneFormOfEach) {
    struct {
        const char* text;
        const char* expected;
    } const rows[] = {
        {"https://Example.com/A/Feed.json?x=1#part", "https://example.com/A/Feed.json?x=1"},
        {"HTTPS://example.com", "https://example.com/"},
        {"https://example.com:8443?q", "https://example.com:8443/?q"},
        {"https://[2001:DB8::1]:443/f", "https://[2001:db8::1]:443/f"},
        {"http://127.8.9.10/f", "http://127.8.9.10/f"},
        {"http://[::1]:80/f", "http://[::1]:80/f"},
        {"http://LOCALHOST/f", "http://localhost/f"},
        {"file:/srv/feed.json", "file:///srv/feed.json"},
        {"file://localhost/srv/a%20b", "file:///srv/a%20b"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Address::parse(row.text).text(), row.expected) << row.text;
    EXPECT_EQ(Address::parse("file:///srv/a%20b").filePath(), "/srv/a b");
    EXPECT_EQ(Address::parse("https://e.com/f?q").withPathSuffix(".sig").text(),
              "https://e.com/f.sig?q");
}

// What another reader might send elsewhere than we think, and what may never be fetched.
TEST(Address, RefusesTheRestWithoutRepeatingIt) {
    struct {
        const char* text;
        const char* fault;
    } const rows[] = {
        {"", "begins with none"},
        {"feed.json", "begins with none"},
        {"ftp://example.com/f", "begins with none"},
        {"https:example.com", "has no host"},
        {"https://user:secret@example.com/", "user name or a password"},
        {"http://secret@127.0.0.1/", "user name or a password"},
        {"http://example.com/", "another machine"},
        {"http://127.0.0.1.example.com/", "another machine"},
        {"http://127.1/", "another machine"},
        {"http://0x7f000001/", "another machine"},
        {"http://localhost./", "another machine"},
        {"http://128.0.0.1/", "another machine"},
        {"http://[::2]/", "another machine"},
        {"http://[::1/", "valid"},
        {"https://[fe80::1%25eth0]/", "IPv6"},
        {"https://exa%6Dple.com/", "host name"},
        {"https:///f", "host name"},
        {"https://example.com:/", "port"},
        {"https://example.com:0x50/", "port"},
        {"https://example.com:65536/", "port"},
        {"https://example.com\\@evil.com/", "percent-encoded"},
        {"https://example.com/a b", "percent-encoded"},
        {"https://example.com/\n", "percent-encoded"},
        {"https://ex\xC3\xA4mple.com/", "percent-encoded"},
        {"file:feed.json", "absolute path"},
        {"file://server/feed.json", "another machine"},
        {"file:///feed.json?x", "absolute path"},
        {"file:///a%00b", "NUL"},
        {"file:///a%4", "hexadecimal"},
    };
    for (const auto& row : rows) {
        const std::string fault = faultOf(row.text);
        EXPECT_NE(fault.find(row.fault), std::string::npos) << row.text << ": " << fault;
        EXPECT_EQ(fault.find("secret"), std::string::npos) << row.text << ": " << fault;
    }
    EXPECT_NE(faultOf("https://e.com/" + std::string(Address::kMaxBytes, 'a')).find("longer"),
              std::string::npos);
}

TEST(Address, FollowsReferencesButNeverToAWeakerScheme) {
    struct {
        const char* base;
        const char* reference;
        const char* expected;
    } const rows[] = {
        {"https://e.com/a/f.json?q", "p.qpk", "https://e.com/a/p.qpk"},
        {"https://e.com/a/f.json?q", "", "https://e.com/a/f.json?q"},
        {"https://e.com/a/f.json?q", "?r", "https://e.com/a/f.json?r"},
        {"https://e.com/a/f.json?q", "#x", "https://e.com/a/f.json?q"},
        {"https://e.com/a/b/f", "../p?r=/../", "https://e.com/a/p?r=/../"},
        {"https://e.com/a/b/f", "../../../p", "https://e.com/p"},
        {"https://e.com/a/b/f", "./x/..", "https://e.com/a/b/"},
        {"https://e.com/a/b/f", "/p/./q", "https://e.com/p/q"},
        {"https://e.com", "p", "https://e.com/p"},
        {"https://e.com/f", "//other.com:8/p", "https://other.com:8/p"},
        {"https://e.com/f", "https://other.com/p", "https://other.com/p"},
        {"http://127.0.0.1:1/f", "http://localhost:2/p", "http://localhost:2/p"},
        {"http://127.0.0.1:1/f", "https://e.com/p", "https://e.com/p"},
        {"file:///srv/f.json", "p%20q.qpk", "file:///srv/p%20q.qpk"},
        {"file:///srv/f.json", "http://localhost/p", "http://localhost/p"},
        {"https://e.com/f", "http://127.0.0.1/p", nullptr},
        {"https://e.com/f", "file:///etc/passwd", nullptr},
        {"http://127.0.0.1/f", "file:///etc/passwd", nullptr},
        {"http://127.0.0.1/f", "http://e.com/p", nullptr},
        {"http://127.0.0.1/f", "//e.com/p", nullptr},
        {"https://e.com/f", "//user@other.com/p", nullptr},
        {"https://e.com/f", "javascript:x", nullptr},
    };
    for (const auto& row : rows) {
        try {
            const std::string target = Address::parse(row.base).follow(row.reference).text();
            EXPECT_EQ(target, row.expected == nullptr ? "a refusal" : row.expected)
                << row.base << " " << row.reference;
        } catch (const AddressError& error) {
            EXPECT_EQ(row.expected, nullptr)
                << row.base << " " << row.reference << ": " << error.what();
        }
    }
}

}  // namespace
}  // namespace tavik
