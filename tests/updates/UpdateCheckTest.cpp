#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/core/status/Status.h"
#include "platform/core/updates/BackgroundCheck.h"
#include "platform/core/updates/FeedDatabase.h"
#include "tests/package/Expect.h"
#include "tests/support/FeedServer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/updates/FeedTexts.h"

namespace tavik::testing {
namespace {

namespace fs = std::filesystem;

std::string failed(Status status) {
    return "failed: " + std::to_string(static_cast<int>(status));
}

class UpdateCheckTest : public ::testing::Test {
  protected:
    UpdateCheckTest() {
        input_.products = {{"sketch", *Version::parse("17.2"), server_.address("/sketch")},
                           {"paint", *Version::parse("3"), ""}};
        input_.cacheFile = folder_ / "feeds.db";
        install("a", "sketch");
    }

    void install(const std::string& id, const std::string& product,
                 const std::string& updateUrl = {}) {
        input_.extensions.push_back(
            {id, id, id, *Version::parse("1.0"), updateUrl, {product, "not installed"}});
    }

    void publish(const std::string& feed, const std::string& etag = {}) {
        server_.serve("/sketch", {feed, 200, {}, etag});
    }

    /// What comes of the work, which gives a text: that, or its failure.
    template <class Work>
    std::string resultOf(Work work) {
        try {
            return work();
        } catch (const Error& error) {
            why_ = error.what();
            return failed(static_cast<Status>(error.status()));
        }
    }
    std::string updateOf(BackgroundCheck& check, const std::string& id) {
        return resultOf([&] { return check.result().updateOf(id).item.version.text(); });
    }
    std::string updatesOf(BackgroundCheck& check, const std::string& product) {
        return resultOf([&] {
            std::string names;
            for (const Offer* offer : check.result().updatesOf(product))
                names += offer->name;
            return names;
        });
    }
    /// The version on offer for "a" after one more check.
    std::string updateOfA() {
        BackgroundCheck check(input_);
        return updateOf(check, "a");
    }

    const TemporaryFolder folder_;
    FeedServer server_;
    UpdateCheckInput input_;
    std::string why_;  ///< the last failure's words
};

TEST_F(UpdateCheckTest, OneFeedsFailureIsItsProductsAndNobodyElses) {
    publish(feedText(1, feedItem("a", "1.5") + "," + feedItem("b", "1.0") + "," +
                            feedItem("b", "0.9", R"("blocked":"crashes",)") + "," +
                            feedItem("c", "2.0") + "," + feedItem("g", "2.0")));
    input_.policy.deny = {"g"};
    install("b", "sketch");
    install("c", "sketch", "HTTP" + server_.address("/sketch").substr(4));
    install("d", "paint", server_.address("/none"));
    install("e", "paint", "https://user:secret@e.com/");
    install("f", "paint");
    install("g", "sketch");
    BackgroundCheck check(input_);
    EXPECT_EQ(updatesOf(check, "sketch"), "ac");
    EXPECT_EQ(updateOf(check, "b"), failed(Status::noUpdate));
    EXPECT_EQ(why_.find("crashes"), std::string::npos) << why_ << ": older than the installed one";
    EXPECT_EQ(updateOf(check, "d"), failed(Status::feedUnreachable));
    EXPECT_EQ(updateOf(check, "e"), failed(Status::addressRefused));
    EXPECT_EQ(why_.find("secret"), std::string::npos) << why_;
    EXPECT_EQ(updateOf(check, "f"), failed(Status::noUpdate));
    EXPECT_EQ(updateOf(check, "g"), failed(Status::noUpdate)) << "the policy denies it";
    EXPECT_EQ(updatesOf(check, "paint"), failed(Status::feedUnreachable));
    EXPECT_EQ(server_.requests("/sketch").size(), 1U);
    EXPECT_FALSE(check.result().warning());
}

TEST_F(UpdateCheckTest, AListThatMayHaveAGapIsNoList) {
    publish(feedText(1, feedItem("a", "1.5")));
    input_.extensions[0].products.emplace_back("paint");
    input_.products[1].updateFeed = server_.address("/none");
    BackgroundCheck check(input_);
    EXPECT_EQ(updateOf(check, "a"), "1.5");
    EXPECT_EQ(updatesOf(check, "paint"), failed(Status::feedUnreachable));
}

TEST_F(UpdateCheckTest, ItsOwnFeedGoesFirstAndOfSeveralTheNewestVersion) {
    server_.serve("/paint", {feedText(1, feedItem("a", "1.5") + "," + feedItem("b", "1.5"))});
    server_.serve("/own", {feedText(1, feedItem("c", "1.2"))});
    input_.products[1].updateFeed = server_.address("/paint");
    input_.extensions[0].products = {"sketch", "paint"};
    install("b", "paint");
    input_.extensions[1].products = {"paint", "sketch"};
    install("c", "sketch", server_.address("/own"));
    publish(feedText(
        1, feedItem("a", "1.6") + "," + feedItem("b", "1.6") + "," + feedItem("c", "1.9")));
    BackgroundCheck check(input_);
    EXPECT_EQ(updateOf(check, "a"), "1.6");
    EXPECT_EQ(updateOf(check, "b"), "1.6");
    EXPECT_EQ(updateOf(check, "c"), "1.2");
}

TEST_F(UpdateCheckTest, RemembersWhatItSaw) {
    const std::string twoContents = feedItem("a", "1.6") + "," + feedItem("a", "1.6", "", kDigestB);
    const std::pair<std::string, std::string> rows[] = {
        {feedText(2, feedItem("a", "1.5")), "1.5"},
        {feedText(1, feedItem("a", "1.5")), failed(Status::feedRolledBack)},
        {feedText(9, feedItem("a", "1.5"), "2020-01-01T00:00:00Z"), failed(Status::feedExpired)},
        {feedText(3, ""), failed(Status::noUpdate)},
        {feedText(4, feedItem("a", "1.5.0", "", kDigestB)), failed(Status::versionRepublished)},
        {feedText(5, twoContents), failed(Status::versionRepublished)},
        {feedText(6, feedItem("a", "1.7", R"("blocked":"a mistake",)")), failed(Status::noUpdate)},
        {feedText(7, feedItem("a", "1.7")), "1.7"},
        {feedText(8, feedItem("a", "1.7", "", kDigestB)), failed(Status::versionRepublished)},
        {feedText(9, feedItem("a", "1.8", R"("blocked":"crashes",)")), failed(Status::noUpdate)},
    };
    for (const auto& [feed, expected] : rows) {
        publish(feed);
        EXPECT_EQ(updateOfA(), expected) << feed << why_;
    }
    EXPECT_NE(why_.find("crashes"), std::string::npos) << why_;
    server_.stop();
    EXPECT_EQ(updateOfA(), failed(Status::feedUnreachable)) << why_;
}

// Readers of a publisher's slip would refuse all that comes after it. The way out of it must not
// let anybody take a feed back.
TEST_F(UpdateCheckTest, AfterTheHighestSerialAFeedMayBeginAnew) {
    const auto restarting = [](std::int64_t serial) {
        const std::string text = feedText(serial, feedItem("a", "1.5"));
        return "{\"restarts\":true," + text.substr(1);
    };
    const struct {
        std::string feed;
        std::string expected;
    } rows[] = {
        {feedText(7, ""), failed(Status::noUpdate)},
        {restarting(6), failed(Status::feedRolledBack)},
        {feedText(kMaxFeedSerial, ""), failed(Status::noUpdate)},
        {feedText(8, feedItem("a", "1.5")), failed(Status::feedRolledBack)},
        {restarting(8), "1.5"},
        {restarting(7), failed(Status::feedRolledBack)},
        {feedText(9, feedItem("a", "1.6")), "1.6"},
        {restarting(8), failed(Status::feedRolledBack)},
    };
    for (const auto& [feed, expected] : rows) {
        publish(feed);
        EXPECT_EQ(updateOfA(), expected) << feed << why_;
        if (feed == rows[3].feed) {
            EXPECT_NE(why_.find("\"restarts\": true"), std::string::npos) << why_;
        }
    }
}

// The feed is transferred only once, so the new file is in use.
TEST_F(UpdateCheckTest, ADamagedMemoryIsMadeAnewAndANewerOneRefused) {
    publish(feedText(2, feedItem("a", "1.5")), "\"1\"");
    writeFile(input_.cacheFile, std::string(5000, 'x'));
    EXPECT_EQ(updateOfA(), "1.5") << why_;
    EXPECT_EQ(updateOfA(), "1.5") << why_;
    EXPECT_EQ(server_.bodies(), 1U);
    Database(input_.cacheFile, SQLITE_OPEN_READWRITE, std::chrono::seconds(1))
        .execute("PRAGMA user_version = 4");
    EXPECT_EQ(updateOfA(), failed(Status::storeNewer)) << why_;
    input_.cacheFile = folder_ / "missing/feeds.db";
    BackgroundCheck check(input_);
    EXPECT_EQ(updateOf(check, "a"), "1.5");
    EXPECT_TRUE(check.result().warning());
}

// Who can write what is remembered can let a feed be taken back, or forget its signer.
TEST_F(UpdateCheckTest, AMemoryThatOthersCouldHaveWrittenIsRefused) {
    publish(feedText(2, feedItem("a", "1.5")));
    ASSERT_EQ(updateOfA(), "1.5") << why_;
    const std::string file = folder_ / "feeds.db";
    const auto refused = [&](const std::string& cause) {
        EXPECT_EQ(updateOfA(), failed(Status::storeUnsafe)) << cause;
        EXPECT_NE(why_.find(cause), std::string::npos) << why_;
    };
    for (const char* suffix : {"", "-wal", "-journal"}) {
        const bool isMade = !fs::exists(file + suffix);
        if (isMade)
            writeFile(file + suffix, "");
        fs::permissions(file + suffix, fs::perms::group_write, fs::perm_options::add);
        refused(std::string("feeds.db") + suffix + ": its group or others");
        fs::permissions(file + suffix, fs::perms::group_write, fs::perm_options::remove);
        if (geteuid() == 0) {
            ASSERT_EQ(chown((file + suffix).c_str(), 65534, 65534), 0);
            refused(std::string("feeds.db") + suffix + ": it belongs to another user");
            ASSERT_EQ(chown((file + suffix).c_str(), 0, 0), 0);
        }
        if (isMade)
            fs::remove(file + suffix);
    }
    fs::permissions(folder_.path(), fs::perms::others_write, fs::perm_options::add);
    refused(folder_.path().string() + ": its group or others");
    fs::permissions(folder_.path(), fs::perms::others_write, fs::perm_options::remove);
    fs::rename(file, folder_ / "elsewhere.db");
    fs::create_symlink("elsewhere.db", file);
    refused("it is a link");
    fs::remove(file);
    fs::create_directory(file);
    refused("not a regular file");
}

// Somebody who owns a folder above could exchange the folder between the look and the use.
TEST_F(UpdateCheckTest, TheMemoryIsInTheFolderThatWasLookedAt) {
    fs::create_directory(folder_ / "store");
    FeedDatabase memory(folder_ / "store/feeds.db");
    fs::rename(folder_ / "store", folder_ / "before");
    fs::create_directory(folder_ / "store");
    memory.save({{{"https://e.com/f", "", "", 42, "", "body", "", ""}, {}}});
    EXPECT_TRUE(fs::is_empty(folder_ / "store"));
    EXPECT_TRUE(FeedDatabase(folder_ / "before/feeds.db").find({"https://e.com/f"})[0].copy);
}

TEST_F(UpdateCheckTest, ASlowerProcessTurnsNeitherTheSerialNorADigestBack) {
    FeedDatabase cache(input_.cacheFile);
    const Version version = *Version::parse("1.5");
    cache.save({{{"https://e.com/f", "", "", 42, "", "newer", "", ""}, {{"a", version, "first"}}}});
    cache.save({{{"https://e.com/f", "", "", 41, "", "older", "", ""}, {{"a", version, "other"}}}});
    const KnownFeed known = cache.find({"https://e.com/f"}).front();
    EXPECT_EQ(known.copy->body, "newer");
    ASSERT_EQ(known.seen.size(), 1U);
    EXPECT_EQ(known.seen[0].sha256, "first");
}

TEST_F(UpdateCheckTest, SignaturesAreFetchedWhereTheyAreWanted) {
    publish(feedText(1, feedItem("a", "1.5")), "\"1\"");
    server_.serve("/sketch.sig", {"by key 1"});
    EXPECT_EQ(updateOfA(), "1.5") << why_;

    // Takes a feed without a signature, as most administrators' rules do.
    std::string key = "by key 1";
    input_.verify = [&](const CachedFeed& feed, const std::string&) {
        if (!feed.signature.empty() && feed.signature != key)
            fail(Status::signatureWrong, "feed");
        return Signer();
    };
    EXPECT_EQ(updateOfA(), "1.5") << why_;
    EXPECT_TRUE(server_.requests("/sketch.sig").empty()) << "the feed was believed before";
    publish(feedText(2, feedItem("a", "1.6")), "\"2\"");
    EXPECT_EQ(updateOfA(), "1.6") << why_;
    EXPECT_EQ(updateOfA(), "1.6") << why_;
    EXPECT_EQ(server_.requests("/sketch.sig").size(), 1U);
    key = "by key 2";
    EXPECT_EQ(updateOfA(), failed(Status::signatureWrong)) << why_;
    server_.serve("/sketch.sig", {"", 500});
    EXPECT_EQ(updateOfA(), failed(Status::feedUnreachable)) << "passed for an unsigned feed";
    server_.serve("/sketch.sig", {key});
    EXPECT_EQ(updateOfA(), "1.6") << why_;
}

// Whoever replaces a feed on its server cannot sign it with the same key. Without the remembered
// signer nobody would notice.
TEST_F(UpdateCheckTest, AFeedKeepsItsSigner) {
    // The statement beside the feed names whom the signer succeeds.
    input_.verify = [](const CachedFeed& feed, const std::string& succession) {
        return Signer{feed.signature, {succession}};
    };
    const struct {
        const char* signature;  ///< empty: the feed is unsigned
        const char* succeeds;   ///< empty: nobody
        std::string expected;
    } rows[] = {
        {"", "", "1.1"},
        {"A", "", "1.2"},
        {"", "A", failed(Status::feedSignerChanged)},
        {"B", "", failed(Status::feedSignerChanged)},
        {"A", "", "1.5"},
        {"B", "C", failed(Status::feedSignerChanged)},
        {"B", "A", "1.7"},
        {"A", "", failed(Status::feedSignerChanged)},
        {"B", "", "1.9"},
    };
    int serial = 0;
    for (const auto& [signature, succeeds, expected] : rows) {
        ++serial;
        publish(feedText(serial, feedItem("a", "1." + std::to_string(serial))));
        server_.serve("/sketch.sig", {signature, *signature == '\0' ? 404 : 200});
        server_.serve("/sketch.succession", {succeeds, *succeeds == '\0' ? 404 : 200});
        EXPECT_EQ(updateOfA(), expected) << serial << ": " << why_;
        // The first form did not know signers: they are found out from the signatures.
        if (serial == 2)
            Database(input_.cacheFile, SQLITE_OPEN_READWRITE, std::chrono::seconds(1))
                .execute(
                    "ALTER TABLE feed DROP COLUMN signer; ALTER TABLE feed DROP COLUMN goodOn;"
                    " PRAGMA user_version = 1");
    }
}

// Catches a day that is only noted when the feed is new, and one that a failure moves.
TEST_F(UpdateCheckTest, TheDayOnWhichAFeedWasGoodIsNoted) {
    const auto goodOn = [this] {
        return readGoodDays(input_.cacheFile)[server_.address("/sketch")];
    };
    EXPECT_EQ(goodOn(), "");
    publish(feedText(2, feedItem("a", "1.5")), "\"1\"");
    EXPECT_EQ(updateOfA(), "1.5") << why_;
    const std::string today = goodOn();
    EXPECT_EQ(today.size(), 10U) << today;
    const auto setBack = [this] {
        Database(input_.cacheFile, SQLITE_OPEN_READWRITE, std::chrono::seconds(1))
            .execute("UPDATE feed SET goodOn = '2000-01-31'");
    };
    setBack();
    EXPECT_EQ(updateOfA(), "1.5") << why_;
    EXPECT_GE(goodOn(), today);
    EXPECT_EQ(server_.bodies(), 1U);
    setBack();
    server_.serve("/sketch", {"gone", 404});
    EXPECT_EQ(updateOfA(), failed(Status::feedUnreachable)) << why_;
    EXPECT_EQ(goodOn(), "2000-01-31");
}

TEST_F(UpdateCheckTest, ACheckThatNobodyWaitsForIsGivenUp) {
    server_.serve("/sketch", {"", 200, {}, {}, ServerAnswer::Fault::stall});
    input_.bounds.stall = std::chrono::hours(1);
    input_.bounds.document = std::chrono::hours(1);
    const BackgroundCheck begun(input_);
    server_.waitForRequest("/sketch");
    // Its end must not wait for the server: the time limit of the test is the check.
}

}  // namespace
}  // namespace tavik::testing
