// kestrel-cli's pool commands and burn options, run as the operator would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "PgCluster.h"
#include "sequence/postgres/PoolSequence.h"
#include "support/TempDir.h"

namespace kestrel::pool {
namespace {

struct CliRun {
  int code = -1;
  std::string out, err;
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

CliRun Cli(const qrtest::TempDir& dir, const std::vector<std::string>& args) {
  std::string cmd = Quote(KESTREL_CLI_PATH);
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " >" + Quote(dir.File("out")) + " 2>" + Quote(dir.File("err"));
  const int status = std::system(cmd.c_str());
  return CliRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir.File("out")), Slurp(dir.File("err"))};
}

TEST(PoolCli, InitStatusAndExportOfALine) {
  POOL_TEST_NEEDS_SERVER();
  qrtest::TempDir dir("poolcli");
  const std::string url = pooltest::PgCluster::Shared().Url();
  const std::string name = pooltest::UniqueName("cli");
  CliRun r = Cli(dir, {"pool", "init", url, "--name", name, "--first", "00:1a:7d:00:00:00", "--last", "00:1a:7d:00:00:63"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "pool \"" + name + "\": 00:1a:7d:00:00:00 to 00:1a:7d:00:00:63, 100 addresses\n");
  EXPECT_EQ(r.err, "");  // no server notices
  r = Cli(dir, {"pool", "init", url, "--name", name, "--first", "00:00:00:00:00:00", "--last", "00:00:00:00:00:01"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("exists already"), std::string::npos) << r.err;

  // Two stations take addresses; one dies with a board unfinished.
  SequenceStatus status;
  std::string message;
  auto dead = PoolSequence::Open(PoolConfig{url, name, "west", dir.Path().string()}, &status, &message);
  auto live = PoolSequence::Open(PoolConfig{url, name, "east", dir.Path().string()}, &status, &message);
  ASSERT_TRUE(dead && live) << message;
  BtAddress a, b, c;
  ASSERT_EQ(dead->HandOut(AdapterId::FromText("sim:0"), &a, &message), SequenceStatus::kOk);
  ASSERT_EQ(live->HandOut(AdapterId::FromText("sim:0"), &b, &message), SequenceStatus::kOk);
  ASSERT_EQ(live->HandOut(AdapterId::FromText("sim:1"), &c, &message), SequenceStatus::kOk);
  BoardRecord done;
  done.address = b;
  done.result = "0";
  ASSERT_EQ(live->Confirm(done, &message), SequenceStatus::kOk);
  dead->Release();

  r = Cli(dir, {"pool", "status", url, "--name", name, "--reap"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("1 address(es) left handed out by stations not running now marked wasted"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("handed out 1, programmed 1, failed 0, wasted 1, remaining 97"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\neast                yes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nwest                no"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nhour "), std::string::npos) << r.out;

  r = Cli(dir, {"pool", "export", url, "--name", name, "--out", dir.File("pool.csv")});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string csv = Slurp(dir.File("pool.csv"));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << csv;
  EXPECT_NE(csv.find("\n00:1a:7d:00:00:00,wasted,west,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n00:1a:7d:00:00:01,programmed,east,"), std::string::npos) << csv;
  r = Cli(dir, {"pool", "export", url, "--name", name});
  EXPECT_EQ(r.out, csv);
}

TEST(PoolCli, BurnFromAPoolRefusesWhatCannotWork) {
  qrtest::TempDir dir("poolcli");
  std::ofstream(dir.File("image.IMG")) << "x";
  // --address would move a shared pool from one station.
  CliRun r = Cli(dir, {"burn", dir.File("image.IMG"), "--sim", dir.Path().string(), "--pool", "host=/x",
                    "--pool-name", "p", "--address", "00:1a:7d:00:00:00"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("--address cannot be used with --pool"), std::string::npos) << r.err;
  // The database is checked before any board is touched.
  r = Cli(dir, {"burn", dir.File("image.IMG"), "--sim", dir.Path().string(), "--pool",
                "host=" + dir.File("nowhere") + " user=line", "--pool-name", "p"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.rfind("error: cannot reach the pool database (host=" + dir.File("nowhere") + " user=line): ", 0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("nothing was burned"), std::string::npos) << r.err;
  r = Cli(dir, {"burn", dir.File("image.IMG"), "--sim", dir.Path().string(), "--pool",
                "postgresql://line:s3cret@db.example/pool", "--pool-name", "p"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("PGPASSFILE"), std::string::npos) << r.err;
  r = Cli(dir, {"burn", dir.File("image.IMG"), "--sim", dir.Path().string(), "--pool", "host=/x"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("--pool needs --pool-name"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kestrel::pool
