#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/core/net/Fetcher.h"
#include "platform/core/net/Online.h"
#include "tests/support/FeedServer.h"
#include "tests/support/Process.h"
#include "tests/support/TemporaryFolder.h"

namespace tavik::testing {
namespace {

using Fault = ServerAnswer::Fault;
using Outcome = FetchResult::Outcome;

FetchBounds shortBounds() {
    FetchBounds bounds;
    bounds.stall = std::chrono::seconds(1);
    bounds.documentBytes = 100'000;
    return bounds;
}

FetchResult fetch(const std::string& address, const FetchBounds& bounds = shortBounds(),
                  const std::string& etag = {}) {
    const auto fetcher = loadOnline().newFetcher(bounds);
    return fetcher->fetchAll({{Address::parse(address), etag, {}}}).at(0);
}

ServerAnswer redirectTo(const std::string& location) {
    return {"", 302, {"Location: " + location}};
}

ServerAnswer faulty(Fault fault, const std::string& body) {
    return {body, 200, {}, {}, fault};
}

void expectFailure(const FetchResult& result, const std::string& cause, const std::string& row) {
    EXPECT_TRUE(result.outcome == Outcome::failed || result.outcome == Outcome::tooLarge) << row;
    EXPECT_NE(result.failure.find(cause), std::string::npos) << row << ": " << result.failure;
    EXPECT_TRUE(result.body.empty()) << row;
}

TEST(Fetcher, AnswersInTheOrderOfTheRequestsWhateverBecomesOfTheOthers) {
    const TemporaryFolder folder;
    writeFile(folder / "feed.json", "from a file");
    FeedServer server;
    std::vector<DocumentRequest> requests;
    for (int i = 0; i < 100; ++i) {
        const std::string path = "/" + std::to_string(i);
        server.serve(path, {"body of " + path});
        requests.push_back({Address::parse(server.address(path)), {}, {}});
    }
    requests[40].address = Address::parse("file://" + folder / "feed.json");
    requests[60].address = Address::parse("http://127.0.0.1:1/refused");
    const auto results = loadOnline().newFetcher(shortBounds())->fetchAll(requests);
    for (std::size_t i = 0; i < results.size(); ++i)
        if (i != 40 && i != 60) {
            EXPECT_EQ(results[i].body, "body of /" + std::to_string(i)) << results[i].failure;
        }
    EXPECT_EQ(results[40].body, "from a file");
    expectFailure(results[60], "connect", "a closed port");
}

TEST(Fetcher, AsksForChangesOnlyAndFollowsRedirects) {
    FeedServer server;
    server.serve("/v2/feed", {"the feed", 200, {"Last-Modified: then"}, "\"tag\""});
    server.serve("/feed", redirectTo("v2/feed"));
    const auto first = fetch(server.address("/feed"));
    EXPECT_EQ(first.body, "the feed") << first.failure;
    EXPECT_EQ(first.etag, "\"tag\"");
    EXPECT_EQ(first.lastModified, "then");
    EXPECT_EQ(first.address.text(), server.address("/v2/feed"));
    const auto second = fetch(server.address("/feed"), shortBounds(), first.etag);
    EXPECT_EQ(second.outcome, Outcome::unchanged) << second.failure;
    EXPECT_EQ(server.bodies(), 1U);
}

TEST(Fetcher, NamesEachMisdeedOfAServer) {
    FeedServer server;
    const std::string bomb = run({"sh", "-c", "head -c 1000000 /dev/zero | gzip"}).out;
    const TemporaryFolder folder;
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    struct {
        const char* name;
        ServerAnswer answer;
        const char* cause;
    } const rows[] = {
        {"loop", redirectTo("/loop"), "redirects more than 5 times"},
        {"redirect-to-a-file", redirectTo("file:///etc/passwd"), "to a file"},
        {"redirect-to-a-server", redirectTo("http://192.0.2.1/"), "another machine"},
        {"redirect-with-a-password", redirectTo("https://u:p@e.com/"), "user name"},
        {"gzip-bomb", {bomb, 200, {"Content-Encoding: gzip"}}, "more than 100000 bytes"},
        {"endless-chunks", faulty(Fault::endlessChunks, "xxxx"), "more than 100000 bytes"},
        {"endless-headers", faulty(Fault::endlessHeaders, "x"), "headers"},
        {"long-header", {"x", 200, {"X-Long: " + std::string(90'000, 'x')}}, "headers"},
        {"huge-header", {"x", 200, {"X-Long: " + std::string(1 << 20, 'x')}}, "too long headers"},
        {"stall", faulty(Fault::stall, "x"), "too slow"},
        {"stall-in-the-body", faulty(Fault::stallInBody, "xxxx"), "too slow"},
        {"cut", faulty(Fault::cutInBody, "xxxx"), "with 2 bytes remaining"},
        {"part", {"part", 206}, "206 (a part)"},
        {"unchanged-without-a-copy", {"", 304}, "304 (unchanged)"},
        {"server-error", {"", 500}, "answered 500"},
    };
    std::vector<DocumentRequest> requests;
    for (const auto& row : rows) {
        const std::string path = "/" + std::string(row.name);
        server.serve(path, row.answer);
        requests.push_back({Address::parse(server.address(path)), {}, {}});
    }
    const auto results = loadOnline().newFetcher(shortBounds())->fetchAll(requests);
    for (std::size_t i = 0; i < results.size(); ++i)
        expectFailure(results[i], rows[i].cause, rows[i].name);
    expectFailure(fetch("file://" + folder / "pipe"), "not a regular file", "a pipe");
    expectFailure(fetch("file:///dev/zero"), "not a regular file", "a device");
}

TEST(Fetcher, GivesNoServerTimeThatBelongsToTheOthers) {
    FeedServer server;
    server.serve("/stall", faulty(Fault::stall, "x"));
    server.serve("/good", {"good"});
    FetchBounds bounds;
    bounds.batch = std::chrono::seconds(1);
    std::vector<DocumentRequest> requests(20, {Address::parse(server.address("/stall")), {}, {}});
    requests.push_back({Address::parse(server.address("/good")), {}, {}});
    const auto results = loadOnline().newFetcher(bounds)->fetchAll(requests);
    expectFailure(results.front(), "given up", "a server that stalls");
    EXPECT_EQ(results.back().body, "good") << results.back().failure;
}

TEST(Fetcher, ADownloadTellsThatItIsStillAtWork) {
    FeedServer server;
    server.serve("/stall", faulty(Fault::stall, "x"));
    int pulses = 0;
    const auto result = loadOnline()
                            .newFetcher(shortBounds())
                            ->download(Address::parse(server.address("/stall")), 10,
                                       std::chrono::minutes(1), [&](std::string_view bytes) {
                                           EXPECT_TRUE(bytes.empty());
                                           return ++pulses > 0;
                                       });
    expectFailure(result, "too slow", "a server that stalls");
    EXPECT_GT(pulses, 0);
    const auto bounded = loadOnline().newFetcher({})->download(
        Address::parse(server.address("/stall")), 10, std::chrono::milliseconds(200),
        [](std::string_view) { return true; });
    expectFailure(bounded, "timed out", "a package's time");
}

TEST(Fetcher, BoundsTheWholeAndCanBeStopped) {
    FeedServer server;
    server.serve("/stall", faulty(Fault::stall, "x"));
    FetchBounds bounds;
    bounds.document = std::chrono::milliseconds(200);
    expectFailure(fetch(server.address("/stall"), bounds), "timed out", "a document's time");
    bounds = FetchBounds();
    bounds.batch = std::chrono::milliseconds(200);
    const Address stall = Address::parse(server.address("/stall"));
    auto fetcher = loadOnline().newFetcher(bounds);
    expectFailure(fetcher->fetchAll({{stall, {}, {}, bounds.document}}).at(0), "timed out",
                  "no time left by the document that it belongs to");
    for (const char* call : {"the time of all", "the time of all, in a later call"})
        expectFailure(fetcher->fetchAll({{stall, {}, {}}}).at(0), "given up", call);

    fetcher = loadOnline().newFetcher(FetchBounds());
    fetcher->cancel();
    expectFailure(fetcher->fetchAll({{stall, {}, {}}}).at(0), "stopped", "cancelled");
}

class FetcherWithEnvironment : public ::testing::Test {
  protected:
    void TearDown() override {
        for (const char* name : {"SSL_CERT_FILE", "http_proxy", "https_proxy"})
            unsetenv(name);
    }
    const TemporaryFolder folder_;
};

TEST_F(FetcherWithEnvironment, TrustsTheCertificatesOfTheSystemOrOfTheVariable) {
    const Certificate certificate(folder_.path().string());
    FeedServer server(certificate);
    FeedServer plain;
    plain.serve("/f", {"plain"});
    server.serve("/f", {"secure"});
    server.serve("/down", redirectTo(plain.address("/f")));
    EXPECT_EQ(fetch(server.address("/f")).outcome, Outcome::untrusted) << "of nobody's";
    setenv("SSL_CERT_FILE", "/nonexistent", 1);
    EXPECT_EQ(fetch(server.address("/f")).outcome, Outcome::untrusted) << "no certificates at all";
    setenv("SSL_CERT_FILE", certificate.file.c_str(), 1);
    EXPECT_EQ(fetch(server.address("/f")).body, "secure");
    expectFailure(fetch(server.address("/down")), "from https:", "https to http");
    EXPECT_TRUE(plain.requests("/f").empty());
}

// "Cannot connect" would send people looking for the fault in their network.
TEST_F(FetcherWithEnvironment, SaysWhatIsWrongWithACertificate) {
    const std::pair<Certificate::Flaw, const char*> rows[] = {
        {Certificate::Flaw::expired, "expired"},
        {Certificate::Flaw::ofAnotherHost, "127.0.0.1"},
    };
    for (const auto& [flaw, cause] : rows) {
        const Certificate certificate(folder_ / cause, flaw);
        setenv("SSL_CERT_FILE", certificate.file.c_str(), 1);
        FeedServer server(certificate);
        server.serve("/f", {"secure"});
        const FetchResult result = fetch(server.address("/f"));
        EXPECT_EQ(result.outcome, Outcome::untrusted) << cause;
        EXPECT_NE(result.failure.find(cause), std::string::npos) << result.failure;
        EXPECT_TRUE(server.requests("/f").empty()) << cause;
    }
}

TEST_F(FetcherWithEnvironment, UsesProxiesButNotForThisMachine) {
    FeedServer proxy;
    FeedServer server;
    server.serve("/f", {"direct"});
    setenv("http_proxy", proxy.address("").c_str(), 1);
    setenv("https_proxy", proxy.address("").c_str(), 1);
    EXPECT_EQ(fetch(server.address("/f")).body, "direct");
    expectFailure(fetch("https://feeds.example/f"), "404", "a proxy that refuses");
    EXPECT_EQ(proxy.requests("feeds.example:443").size(), 1U);
    // Whatever libcurl says about the proxy, its account is not repeated.
    for (const char* address : {"gopher://user:secret@p.example", "user:secret@127.0.0.1:1",
                                "http://user:secret@[", "http://user:secret@p.invalid:99999"}) {
        setenv("https_proxy", address, 1);
        const FetchResult result = fetch("https://feeds.example/f");
        EXPECT_EQ(result.outcome, Outcome::failed) << address;
        EXPECT_EQ(result.failure.find("secret"), std::string::npos) << result.failure;
    }
}

}  // namespace
}  // namespace tavik::testing
