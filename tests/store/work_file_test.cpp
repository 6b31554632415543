// Work files beside a table (the change marker, the pack's and the index rebuild's copies, the
// sort's scratch file): a link or file planted under their names is never followed or reused,
// and the left-overs of a run cut short go at the next exclusive open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "store/error.h"
#include "store/file.h"
#include "store/table.h"
#include "store/work_area.h"
#include "tests/store/support/fields.h"
#include "tests/store/support/temp_folder.h"

namespace store {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsLink(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(p, ec));
}

// Plants a symbolic link; false where the system makes none (Wine reports success and makes
// nothing), so that the test can say why it skips.
bool Link(const fs::path& target, const fs::path& link) {
  std::error_code ec;
  fs::create_symlink(target, link, ec);
  return !ec && IsLink(link);
}

#define PLANT_OR_SKIP(target, link) \
  if (!Link(target, link)) GTEST_SKIP() << "this system makes no symbolic links here"

class WorkFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = store_test::MakeTempFolder("store_work_");
    table_ = (dir_ / "t.dbf").string();
    victim_ = dir_ / "victim.txt";
    std::ofstream(victim_) << "the user's own file";
    auto t = Table::Create(DefaultFileSystem(), table_, {F("NAME", field_type::kChar, 20)});
    WorkArea a(std::move(t), "t");
    for (int i = 0; i < 300; ++i) {
      a.AppendBlank();
      a.Replace("NAME", a.Text("name " + std::to_string(300 - i)));
    }
    a.table().CreateTag({"name", "name", "", false, false});
    a.Goto(2);
    a.Delete();
    a.table().Close();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<Table> Open(bool exclusive = true) {
    TableOpenOptions o;
    o.lock = exclusive ? LockMode::kExclusive : LockMode::kShared;
    return Table::Open(DefaultFileSystem(), table_, o, nullptr);
  }
  bool Plant(const std::string& suffix) { return Link(victim_, table_ + suffix); }
  void ExpectVictimIntact() {
    EXPECT_EQ(Read(victim_), "the user's own file");
    EXPECT_FALSE(IsLink(table_));
    EXPECT_FALSE(IsLink(dir_ / "t.cdx"));
  }

  fs::path dir_;
  std::string table_;
  fs::path victim_;
};

struct Planted {
  const char* suffix;
  std::function<void(Table&)> work;
};

TEST_F(WorkFileTest, PlantedLinksAreNeverFollowed) {
  const std::vector<Planted> cases = {
      {".dbf.dirty", [](Table& t) { t.Append(t.BlankRecord().data()); }},
      {".dbf.tmp", [](Table& t) { t.Pack(); }},
      {".dbf.sort",
       [](Table& t) {
         t.SetBuildMemory(64);
         t.Reindex();
       }},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.suffix);
    auto t = Open();
    // Planted after the open, as by someone writing in the folder while the table is in use.
    std::string suffix = std::string(c.suffix).substr(4);
    if (!Plant(suffix)) GTEST_SKIP() << "this system makes no symbolic links here";
    c.work(*t);
    t->Close();
    ExpectVictimIntact();
    EXPECT_FALSE(IsLink(table_ + suffix));
    EXPECT_TRUE(Open()->Check().empty());
  }
}

TEST_F(WorkFileTest, IndexRebuiltAfterAnInterruptedSessionIgnoresAPlantedLink) {
  std::ofstream(table_ + ".dirty") << "";
  PLANT_OR_SKIP(victim_, dir_ / "t.cdx.tmp");
  RepairReport report;
  auto t = Table::Open(DefaultFileSystem(), table_, {}, &report);
  EXPECT_FALSE(report.empty());
  EXPECT_TRUE(t->Check().empty());
  t->Close();
  ExpectVictimIntact();
  EXPECT_FALSE(fs::exists(dir_ / "t.cdx.tmp"));
}

TEST_F(WorkFileTest, LeftOversGoAtTheNextExclusiveOpenOnly) {
  const std::vector<std::string> left = {table_ + ".tmp", (dir_ / "t.cdx.tmp").string(),
                                         table_ + ".sort"};
  for (const std::string& p : left) std::ofstream(p) << std::string(1000, 'x');
  Open(false).reset();
  for (const std::string& p : left) EXPECT_TRUE(fs::exists(p)) << p;
  Open().reset();
  for (const std::string& p : left) EXPECT_FALSE(fs::exists(p)) << p;
  // A link left there goes too, its target stays.
  if (!Plant(".tmp")) GTEST_SKIP() << "this system makes no symbolic links here";
  Open().reset();
  EXPECT_FALSE(IsLink(table_ + ".tmp"));
  ExpectVictimIntact();
}

TEST_F(WorkFileTest, CreateNewRefusesAnythingAlreadyThere) {
  FileSystem& files = DefaultFileSystem();
  const std::string dangling = (dir_ / "dangling").string();
  PLANT_OR_SKIP(dir_ / "nowhere", dangling);
  for (const std::string& p : {dangling, victim_.string(), table_}) {
    SCOPED_TRACE(p);
    EXPECT_THROW(files.Open(p, OpenMode::kCreateNew, LockMode::kNone), StoreError);
  }
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  EXPECT_NO_THROW(files.Open((dir_ / "fresh").string(), OpenMode::kCreateNew, LockMode::kNone));
  EXPECT_NO_THROW(RemoveStale(files, (dir_ / "not there").string()));
}

}  // namespace
}  // namespace store
