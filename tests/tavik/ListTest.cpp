#include <filesystem>

#include "tests/support/FeedServer.h"
#include "tests/tavik/Front.h"

namespace tavik::testing {
namespace {

namespace fs = std::filesystem;
using List = std::vector<std::string>;

class Lists : public Front {
  protected:
    List ids(const std::vector<std::string>& arguments) {
        const auto document = json(kDone, arguments);
        List found;
        for (const auto& each : document["extensions"].GetArray())
            found.push_back(text(each, "id"));
        return found;
    }
};

// Catches an extension that is in no list, or in one where it should not be.
TEST_F(Lists, ProductsAndScopesChoose) {
    machine_.addProduct("layout", "Layout Studio", "5.0");
    install("com.example.a", "1.0");
    install(PackageBuilder("com.example.b", "1.0")
                .with("products", R"([{"name": "layout", "maxVersion": "5"}])"));
    out(kDone, {"install", machine_.package("com.example.c", "1.0"), "--all-users"});
    fs::remove(machine_.user("products.d/layout.json"));
    EXPECT_EQ(ids({"list"}), (List{"com.example.a", "com.example.b", "com.example.c"}));
    EXPECT_EQ(ids({"list", "--product", "SKETCH pro"}), (List{"com.example.a", "com.example.c"}));
    EXPECT_EQ(ids({"list", "--user"}), (List{"com.example.a", "com.example.b"}));
    EXPECT_EQ(ids({"list", "--all-users"}), List{"com.example.c"});
    EXPECT_EQ(failures(json(kFailed, {"list", "--product", "layout"})),
              List{"productNotFound layout"});

    const auto document = json(kDone, {"list"});
    const auto& product = document["extensions"][1]["products"][0];
    EXPECT_EQ(text(product, "name") + " " + text(product, "displayName"), "layout -");
    EXPECT_FALSE(product["fits"].GetBool());
}

// Catches an update that is missed, invented or installed by a dry run, and wrong exit statuses.
TEST_F(Lists, UpdatesAreToldAndInstalled) {
    install("com.example.a", "1.0");
    install("com.example.b", "1.0");
    publish({PackageBuilder("com.example.a", "1.5"), PackageBuilder("com.example.b", "1.0")});
    const auto listed = json(kPending, {"list", "--updates", "--check"});
    ASSERT_EQ(listed["extensions"].Size(), 1U);
    EXPECT_EQ(text(listed["extensions"][0], "update"), "1.5");
    EXPECT_EQ(ids({"list", "--updates"}), List{"com.example.a"});

    const List wanted{"update com.example.a 1.0 1.5 user"};
    EXPECT_EQ(changes(json(kPending, {"update", "--all", "--dry-run"})), wanted);
    EXPECT_EQ(changes(json(kDone, {"update", "com.example.b"})), List{});
    EXPECT_EQ(changes(json(kDone, {"update", "--all"})), wanted);
    EXPECT_EQ(changes(json(kDone, {"update", "--all", "--dry-run"})), List{});
    EXPECT_EQ(ids({"list", "--updates", "--check"}), List{});
}

// Catches an ordinary user's daily update that fails by what only an administrator may update.
TEST_F(Lists, UpdatingAllIsAboutWhatThisUserMayChange) {
    out(kDone, {"install", machine_.package("com.example.a", "1.0"), "--all-users"});
    publish({PackageBuilder("com.example.a", "1.5")});
    fs::create_directories(machine_.shared("products.d"));
    fs::copy(machine_.user("products.d/sketch.json"), machine_.shared("products.d"));
    fs::permissions(machine_.path(""), fs::perms(0755));
    fs::permissions(machine_.shared(), fs::perms(0555));
    machine_.environment()["TAVIK_HOME"] = machine_.path("nobody");
    machine_.runAs(Machine::As::ordinaryUser);
    const Result listed = machine_.tavik({"list", "--updates", "--check"}, "tavik");
    EXPECT_EQ(listed.exitCode, kPending) << listed.err;
    const std::vector<std::string> all{"update", "--all"};
    EXPECT_EQ(machine_.tavik(all, "tavik").exitCode, kDone);
    EXPECT_EQ(machine_.tavik({"update", "com.example.a"}, "tavik").exitCode, kFailed);
    fs::permissions(machine_.shared(), fs::perms(0755));
    machine_.runAs(Machine::As::owner);
    EXPECT_EQ(changes(json(kDone, all)), List{"update com.example.a 1.0 1.5 allUsers"});
}

// Catches a dead feed that keeps other feeds' updates from being installed, or is told for each of
// its extensions.
TEST_F(Lists, DeadFeedIsOneFailureAndHoldsNobodyUp) {
    const std::string dead = "\"file://" + machine_.path("dead.json") + "\"";
    install(PackageBuilder("com.example.a", "1.0").with("updateUrl", dead));
    install(PackageBuilder("com.example.b", "1.0").with("updateUrl", dead));
    install("com.example.c", "1.0");
    publish({PackageBuilder("com.example.c", "2.0")});
    const auto document = json(kFailed, {"update", "--all"});
    EXPECT_EQ(changes(document), List{"update com.example.c 1.0 2.0 user"});
    EXPECT_EQ(failures(document), List{"feedUnreachable file://" + machine_.path("dead.json")});
}

// Catches an offer that a search hides, and an install by id that takes another version or store.
TEST_F(Lists, OffersAreFoundAndInstalledByTheirIds) {
    publish({PackageBuilder("com.example.a", "1.0").named("Encre d'\xC3\xA9t\xC3\xA9"),
             PackageBuilder("com.example.a", "1.5").named("Encre d'\xC3\xA9t\xC3\xA9"),
             PackageBuilder("com.example.b", "3.0")});
    install("com.example.b", "2.0");
    const auto all = json(kDone, {"search"});
    ASSERT_EQ(all["offers"].Size(), 2U);
    EXPECT_EQ(text(all["offers"][0], "version") + " " + text(all["offers"][0], "installed"),
              "1.5 -");
    EXPECT_EQ(text(all["offers"][1], "version") + " " + text(all["offers"][1], "installed"),
              "3.0 2.0");
    EXPECT_EQ(json(kDone, {"search", "ETE", "encre"})["offers"].Size(), 1U);
    EXPECT_EQ(json(kDone, {"search", "ete", "b"})["offers"].Size(), 0U);

    EXPECT_EQ(changes(json(kDone, {"install", "com.example.a@1.0"})),
              List{"install com.example.a - 1.0 user"});
    EXPECT_EQ(changes(json(kDone, {"install", "COM.example.a", "--all-users"})),
              List{"install com.example.a - 1.5 allUsers"});
    EXPECT_EQ(failures(json(kFailed, {"install", "com.example.none", "com.example.a@7"})),
              (List{"notOffered com.example.none", "notOffered com.example.a"}));
    err(kUsage, {"install", "com.example.b", "com.example.a@one"});

    const std::string file = machine_.path("state.json");
    writeFile(file, R"({"formatVersion": 1, "extensions": [
        {"id": "com.example.a", "minVersion": "1.2"}, {"id": "com.example.b", "version": "3"}]})");
    const List wanted{"update com.example.a 1.0 1.5 user", "update com.example.b 2.0 3.0 user"};
    EXPECT_EQ(changes(json(kPending, {"apply", file, "--dry-run"})), wanted);
    EXPECT_EQ(changes(json(kDone, {"apply", file})), wanted);
}

// Catches a page that ends at the first thing that is wrong, or leaves it out.
TEST_F(Lists, DoctorTellsWhatIsWrong) {
    install("com.example.a", "1.0");
    writeFile(machine_.user("products.d/bad.json"), "{");
    writeFile(machine_.shared("policy.json"), R"({"requireSignatur": true})");
    const auto document = json(kDone, {"doctor"});
    EXPECT_EQ(text(document["stores"][0], "place"),
              machine_.user().substr(0, machine_.user().size() - 1));
    EXPECT_NE(text(document["stores"][0], "facts").find("extensions 1"), std::string::npos);
    EXPECT_EQ(document["products"][1]["problems"].Size(), 1U);
    const auto& policy = document["policy"];
    EXPECT_EQ(text(policy[0], "place"), machine_.shared("policy.json"));
    EXPECT_NE(std::string(policy[1]["problems"][0].GetString()).find("requireSignatur"),
              std::string::npos);
    EXPECT_EQ(document["bus"][0]["problems"].Size(), 1U);
    EXPECT_EQ(document["feeds"].Size(), 0U);
    EXPECT_EQ(text(document["launch"][0], "place"), machine_.path("vell.db"));
    EXPECT_EQ(document["launch"][0]["problems"].Size(), 1U);
}

// Catches a feed that is left out of the page, and a day that is not the one of its last good
// check.
TEST_F(Lists, DoctorTellsWhenFeedsWereGood) {
    publish({PackageBuilder("com.example.a", "1.0")});
    install(PackageBuilder("com.example.b", "1.0")
                .with("updateUrl", "\"https://me:secret@example.com/dead.json?token=secret\""));
    const auto before = json(kDone, {"doctor"});
    ASSERT_EQ(before["feeds"].Size(), 2U);
    EXPECT_TRUE(before["feeds"][0]["lastGood"].IsNull());
    json(kFailed, {"search"});
    const auto after = json(kDone, {"doctor"});
    EXPECT_EQ(text(after["feeds"][0], "name"), "sketch");
    EXPECT_EQ(text(after["feeds"][0], "lastGood").size(), 10U);
    EXPECT_EQ(text(after["feeds"][1], "name"), "com.example.b");
    EXPECT_EQ(text(after["feeds"][1], "place"), "https://...@example.com/dead.json?...");
    EXPECT_TRUE(after["feeds"][1]["lastGood"].IsNull());
    const std::string noise(5000, 'x');
    fs::remove(machine_.user("feeds.db-wal"));
    writeFile(machine_.user("feeds.db"), noise);
    const auto damaged = json(kDone, {"doctor"});
    ASSERT_EQ(damaged["feeds"].Size(), 3U);
    EXPECT_EQ(damaged["feeds"][2]["problems"].Size(), 1U);
    EXPECT_EQ(readFile(machine_.user("feeds.db")), noise);
}

// Catches details that are not those of the package and of the disk.
TEST_F(Lists, InfoHasTheManifestAndTheFiles) {
    install(PackageBuilder("com.example.a", "1.0")
                .with("license", "\"CC0\"")
                .with("updateUrl", "\"https://example.com/feed.json\"")
                .file("content.txt", "12345"));
    const auto document = json(kDone, {"info", "com.example.a"});
    const auto& extension = document["extension"];
    EXPECT_EQ(text(extension["manifest"], "license"), "CC0");
    EXPECT_NE(out(kDone, {"info", "com.example.a"}).find("\nlicense "), std::string::npos);
    EXPECT_EQ(text(extension, "feed"), "https://example.com/feed.json");
    EXPECT_EQ(readFile(text(extension, "folder") + "/content.txt"), "12345");
    EXPECT_EQ(extension["files"]["count"].GetInt(), 2);
    ASSERT_EQ(extension["links"].Size(), 1U);
    EXPECT_EQ(extension["links"][0].GetString(),
              machine_.user("products/sketch/extensions/com.example.a"));

    fs::remove_all(text(extension, "folder"));
    const auto gone = json(kFailed, {"info", "com.example.a"});
    EXPECT_TRUE(gone["extension"]["manifest"].IsNull());
}

TEST_F(Lists, ProductsHaveFoldersAndScopes) {
    writeFile(machine_.user("products.d/bad.json"), R"({"name": "bad"})");
    writeFile(machine_.shared("products.d/layout.json"),
              R"({"name": "layout", "displayName": "Layout", "version": "5",
                  "extensionsFolder": "/opt/layout", "updateFeed": "https://example.com/f.json"})");
    const auto document = json(kDone, {"products"});
    const auto& products = document["products"];
    ASSERT_EQ(products.Size(), 2U);
    ASSERT_EQ(document["invalid"].Size(), 1U);
    EXPECT_EQ(text(document["invalid"][0], "path"), machine_.user("products.d/bad.json"));
    EXPECT_NE(text(document["invalid"][0], "cause").find("displayName"), std::string::npos);
    EXPECT_EQ(text(products[0], "extensionsFolder") + " " + text(products[0], "scope") + " " +
                  text(products[0], "updateFeed"),
              "/opt/layout allUsers https://example.com/f.json");
    EXPECT_EQ(text(products[1], "extensionsFolder") + " " + text(products[1], "scope"),
              machine_.user("products/sketch/extensions") + " user");
}

}  // namespace
}  // namespace tavik::testing
