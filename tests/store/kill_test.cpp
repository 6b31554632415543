// A writer process killed at random moments: every acknowledged record survives, and the next
// open leaves every tag equal to a fresh build.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "store/decimal.h"
#include "store/table.h"
#include "store/work_area.h"
#include "tests/store/support/child_process.h"
#include "tests/store/support/fields.h"
#include "tests/store/support/temp_folder.h"

namespace store {
namespace {

std::vector<Field> Fields() {
  return {F("NUM_RET", field_type::kChar, 8), F("FECHA", field_type::kDate, 8),
          F("LINEA", field_type::kInteger, 4), F("BASE", field_type::kNumeric, 16, 2),
          F("NOMBRE", field_type::kChar, 60)};
}

const char* kCond = "!EMPTY(num_ret) .AND. num_ret <> \"99999999\"";

std::string Num(long i) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%08ld", i);
  return buf;
}

// The child: appends, rewrites and deletes records for ever, telling the parent which operation
// has returned. Its argument is "SEED PATH".
int Writer(const std::string& argument) {
  size_t space = argument.find(' ');
  auto seed = static_cast<unsigned>(std::stoul(argument.substr(0, space)));
  std::string path = argument.substr(space + 1);
  try {
    TableOpenOptions options;
    auto table = Table::Open(DefaultFileSystem(), path, options, nullptr);
    WorkArea area(std::move(table), "t");
    std::mt19937 rng(seed);
    for (long i = static_cast<long>(area.table().record_count()) + 1;; ++i) {
      area.AppendBlank();
      Date day = Date::FromYmd(2019, 1, 1)->AddDays(static_cast<int>(rng() % 700));
      area.ReplaceMany({{"NUM_RET", area.Text(Num(i % 50 == 0 ? 99999999 : i))},
                        {"FECHA", Value::FromDate(day)},
                        {"LINEA", Value::FromNumber(Decimal::FromInt(1 + i % 3))},
                        {"BASE", Value::FromNumber(Decimal::FromUnits(i * 101, 2))},
                        {"NOMBRE", area.Text("REGISTRO " + std::to_string(i))}});
      if (i % 7 == 0) {
        // Move an earlier record to another month: keys of every tag change, unique ones too.
        area.Goto(static_cast<uint32_t>(1 + rng() % i));
        area.ReplaceDate("FECHA", Date::FromYmd(2019, 1 + static_cast<int>(rng() % 12), 1).value());
      }
      long ack = i;
      if (!store_test::TellParent(&ack, sizeof ack)) return 3;
    }
  } catch (...) {
    return 2;
  }
}
const store_test::ChildRole kWriter("kill_writer", Writer);

TEST(KillTest, AcknowledgedRecordsSurviveAndTagsStayExact) {
  std::filesystem::path dir = store_test::MakeTempFolder("kill_test_");
  std::string path = (dir / "r0001.dbf").string();
  {
    auto table = Table::Create(DefaultFileSystem(), path, Fields());
    table->CreateTag({"numero", "DTOS(fecha)+num_ret+STR(linea,3)", kCond, false, false});
    table->CreateTag({"num_ret", "num_ret", kCond, false, false});
    table->CreateTag({"mesano", "LEFT(DTOS(fecha),6)", kCond, true, false});
    table->CreateTag({"fecha", "fecha", "", false, true});
  }
  std::mt19937 rng(1234);
  std::vector<long> acknowledged;
  for (int round = 0; round < 25; ++round) {
    store_test::ChildProcess writer("kill_writer", std::to_string(round) + " " + path);
    // Let it run for a random number of acknowledged operations, then kill it mid-flight.
    long target = 1 + static_cast<long>(rng() % 120);
    long seen = 0, ack = 0;
    while (seen < target && writer.Read(&ack, sizeof ack)) {
      ++seen;
      acknowledged.push_back(ack);
    }
    writer.Kill();
    int code = writer.Wait();
    // Acknowledgements still in the pipe were acknowledged too.
    while (writer.Read(&ack, sizeof ack)) acknowledged.push_back(ack);
    ASSERT_EQ(code, -1) << "the writer stopped by itself, exit code " << code;

    RepairReport report;
    TableOpenOptions options;
    auto table = Table::Open(DefaultFileSystem(), path, options, &report);
    ASSERT_FALSE(acknowledged.empty());
    ASSERT_GE(table->record_count(), static_cast<uint32_t>(acknowledged.back()))
        << "round " << round;
    WorkArea area(std::move(table), "t");
    for (long i : acknowledged) {
      ASSERT_TRUE(area.Goto(static_cast<uint32_t>(i)));
      ASSERT_EQ(area.GetString("NOMBRE"), "REGISTRO " + std::to_string(i)) << "round " << round;
    }
    EXPECT_TRUE(area.table().Check().empty()) << "round " << round;
    area.table().Close();
  }
  EXPECT_GT(acknowledged.size(), 25u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace store
