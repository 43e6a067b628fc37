#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/core/texts/Status.h"
#include "platform/core/updates/FeedCache.h"
#include "platform/core/updates/UpdateCheck.h"
#include "tests/support/FeedServer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/updates/FeedTexts.h"

namespace tavik {
namespace {

using testing::feedItem;
using testing::FeedServer;
using testing::feedText;
using testing::kDigestB;
using testing::ServerAnswer;
using testing::TemporaryFolder;

/// The failure that the work ends with: its status and its text.
template <class Work>
std::pair<Status, std::string> failureOf(Work work) {
    try {
        work();
        return {Status::success, ""};
    } catch (const Error& error) {
        return {static_cast<Status>(error.status()), error.what()};
    }
}

class UpdateCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        input_.products = {{"sketch", *Version::parse("17.2"), server_.address("/sketch")},
                           {"paint", *Version::parse("3"), ""}};
        input_.cacheFile = folder_ / "feeds.db";
    }

    void install(const std::string& id, const std::string& product,
                 const std::string& updateUrl = {}) {
        input_.extensions.push_back({id,
                                     id,
                                     "Name of " + id,
                                     *Version::parse("1.0"),
                                     updateUrl,
                                     {product, "not installed"}});
    }

    void publish(const std::string& path, const std::string& feed, const std::string& etag = {}) {
        ServerAnswer answer{feed};
        answer.etag = etag;
        server_.serve(path, answer);
    }

    std::unique_ptr<UpdateCheck> check() { return std::make_unique<UpdateCheck>(input_); }

    /// The version on offer for "a" after one more check; empty with a failure.
    std::string updateOfA() {
        const auto done = check();
        std::string version;
        failure_ = failureOf([&] { version = done->updateOf("a").item.version.text(); });
        return version;
    }

    Status failureOfA() {
        updateOfA();
        return failure_.first;
    }

    const TemporaryFolder folder_;
    FeedServer server_;
    UpdateCheckInput input_;
    std::pair<Status, std::string> failure_;
};

TEST_F(UpdateCheckTest, OneFeedsFailureIsItsProductsAndNobodyElses) {
    publish("/sketch", feedText(1, feedItem("a", "1.5") + "," + feedItem("b", "1.0") + "," +
                                       feedItem("c", "2.0")));
    install("a", "sketch");
    install("b", "sketch");
    install("c", "sketch", "HTTP" + server_.address("/sketch").substr(4));
    install("d", "paint", server_.address("/none"));
    install("e", "paint", "https://user:secret@e.com/");
    install("f", "paint");
    const auto done = check();
    const auto offers = done->updatesOf("sketch");
    ASSERT_EQ(offers.size(), 2U);
    EXPECT_EQ(offers[0]->name + offers[1]->name, "Name of aName of c");
    EXPECT_EQ(failureOf([&] { done->updateOf("b"); }).first, Status::noUpdate);
    EXPECT_EQ(failureOf([&] { done->updateOf("d"); }).first, Status::feedUnreachable);
    EXPECT_EQ(failureOf([&] { done->updateOf("e"); }).first, Status::addressRefused);
    EXPECT_EQ(failureOf([&] { done->updateOf("e"); }).second.find("secret"), std::string::npos);
    EXPECT_EQ(failureOf([&] { done->updateOf("f"); }).first, Status::noUpdate);
    EXPECT_EQ(failureOf([&] { done->updatesOf("paint"); }).first, Status::feedUnreachable);
    EXPECT_EQ(failureOf([&] { done->updatesOf("other"); }).first, Status::productNotFound);
    EXPECT_EQ(server_.requests("/sketch").size(), 1U);
    EXPECT_FALSE(done->warning());
}

TEST_F(UpdateCheckTest, AListThatMayHaveAGapIsNoList) {
    publish("/sketch", feedText(1, feedItem("a", "1.5")));
    install("a", "sketch");
    input_.extensions[0].products.emplace_back("paint");
    input_.products[1].updateFeed = server_.address("/none");
    const auto done = check();
    EXPECT_EQ(done->updateOf("a").item.version.text(), "1.5");
    EXPECT_EQ(failureOf([&] { done->updatesOf("paint"); }).first, Status::feedUnreachable);
}

TEST_F(UpdateCheckTest, AnUnchangedFeedIsNotTransferredAgain) {
    install("a", "sketch");
    publish("/sketch", feedText(1, feedItem("a", "1.5")), "\"1\"");
    EXPECT_EQ(updateOfA(), "1.5") << failure_.second;
    EXPECT_EQ(updateOfA(), "1.5") << failure_.second;
    EXPECT_EQ(server_.requests("/sketch").size(), 2U);
    EXPECT_EQ(server_.bodies(), 1U);
}

TEST_F(UpdateCheckTest, RemembersWhatItSaw) {
    install("a", "sketch");
    publish("/sketch", feedText(2, feedItem("a", "1.5")));
    EXPECT_EQ(updateOfA(), "1.5") << failure_.second;
    publish("/sketch", feedText(1, feedItem("a", "1.5")));
    EXPECT_EQ(failureOfA(), Status::feedRolledBack) << failure_.second;
    publish("/sketch", feedText(9, feedItem("a", "1.5"), "2020-01-01T00:00:00Z"));
    EXPECT_EQ(failureOfA(), Status::feedExpired) << failure_.second;
    publish("/sketch", feedText(3, ""));
    EXPECT_EQ(failureOfA(), Status::noUpdate) << failure_.second;
    publish("/sketch", feedText(4, feedItem("a", "1.5.0", "", kDigestB)));
    EXPECT_EQ(failureOfA(), Status::versionRepublished) << failure_.second;
    publish("/sketch",
            feedText(5, feedItem("a", "1.6") + "," + feedItem("a", "1.6", "", kDigestB)));
    EXPECT_EQ(failureOfA(), Status::versionRepublished) << failure_.second;
    publish("/sketch", feedText(6, feedItem("a", "1.7", R"("blocked":"crashes",)")));
    EXPECT_EQ(failureOfA(), Status::noUpdate);
    EXPECT_NE(failure_.second.find("crashes"), std::string::npos) << failure_.second;
    server_.stop();
    EXPECT_EQ(failureOfA(), Status::feedUnreachable) << failure_.second;
}

TEST_F(UpdateCheckTest, ADamagedMemoryIsMadeAnewAndANewerOneRefused) {
    install("a", "sketch");
    publish("/sketch", feedText(2, feedItem("a", "1.5")), "\"1\"");
    testing::writeFile(input_.cacheFile, std::string(5000, 'x'));
    EXPECT_EQ(updateOfA(), "1.5") << failure_.second;
    EXPECT_EQ(updateOfA(), "1.5") << failure_.second;
    EXPECT_EQ(server_.bodies(), 1U);
    Database(input_.cacheFile, SQLITE_OPEN_READWRITE, std::chrono::seconds(1))
        .execute("PRAGMA user_version = 2");
    EXPECT_EQ(failureOfA(), Status::storeNewer) << failure_.second;
    for (const std::string& unusable : {folder_ / "missing/feeds.db", folder_.path().string()}) {
        input_.cacheFile = unusable;
        const auto done = check();
        EXPECT_EQ(done->updateOf("a").item.version.text(), "1.5") << unusable;
        EXPECT_TRUE(done->warning()) << unusable;
    }
}

TEST_F(UpdateCheckTest, ASlowerProcessDoesNotTurnTheSerialBack) {
    FeedCache cache(input_.cacheFile);
    cache.save({{{"https://e.com/f", "", "", 42, "", "newer"}, {}}});
    cache.save({{{"https://e.com/f", "", "", 41, "", "older"}, {}}});
    EXPECT_EQ(cache.find("https://e.com/f")->body, "newer");
}

TEST_F(UpdateCheckTest, SignaturesAreFetchedWhereTheyAreWanted) {
    install("a", "sketch");
    publish("/sketch", feedText(1, feedItem("a", "1.5")), "\"1\"");
    server_.serve("/sketch.sig", {"by key 1"});
    EXPECT_EQ(updateOfA(), "1.5") << failure_.second;

    // Takes a feed without a signature, as most administrators' rules do.
    std::string key = "by key 1";
    input_.trust.wanted = true;
    input_.trust.verify = [&](const std::string&, std::string_view,
                              const std::optional<std::string>& signature) {
        if (signature.value_or(key) != key)
            fail(Status::signatureWrong, "feed");
    };
    EXPECT_EQ(updateOfA(), "1.5") << failure_.second;
    EXPECT_TRUE(server_.requests("/sketch.sig").empty()) << "the feed was believed before";
    publish("/sketch", feedText(2, feedItem("a", "1.6")), "\"2\"");
    EXPECT_EQ(updateOfA(), "1.6") << failure_.second;
    EXPECT_EQ(updateOfA(), "1.6") << failure_.second;
    EXPECT_EQ(server_.requests("/sketch.sig").size(), 1U);
    key = "by key 2";
    EXPECT_EQ(failureOfA(), Status::signatureWrong) << failure_.second;
    server_.serve("/sketch.sig", {key});
    EXPECT_EQ(updateOfA(), "1.6") << failure_.second;
}

TEST_F(UpdateCheckTest, ACheckThatNobodyWaitsForIsGivenUp) {
    install("a", "sketch");
    ServerAnswer stall;
    stall.fault = ServerAnswer::Fault::stall;
    server_.serve("/sketch", stall);
    input_.bounds.stall = std::chrono::hours(1);
    input_.bounds.document = std::chrono::hours(1);
    const auto begun = check();
    server_.waitForRequest("/sketch");
    // Its end must not wait for the server: the time limit of the test is the check.
}

}  // namespace
}  // namespace tavik
