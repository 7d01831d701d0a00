// Drives the real production window over simulated adapters and saves what it shows:
// idle with an image loaded, during a burn, and after it. scripts/screenshots-kestrel.sh
// runs it under Xvfb. With --pool-shots also the pool's settings dialog and the window on
// a pool: unreachable, and (with --pool-url) open.
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <functional>

#include "transport/sim/SimTransport.h"
#include "ui/DownloadDialog.h"
#include "ui/PoolDialog.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int ms) {
  const QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}

bool Save(QWidget* w, const QString& path) {
  QTest::qWait(100);  // the last coalesced redisplay
  const bool ok = w->grab().save(path);
  std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption sim(QStringLiteral("sim"), QStringLiteral("simulator folder"), QStringLiteral("DIR"));
  const QCommandLineOption image(QStringLiteral("image"), QStringLiteral("image to burn"), QStringLiteral("FILE"));
  const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("folder for the PNG files"), QStringLiteral("DIR"));
  const QCommandLineOption readback(QStringLiteral("readback-dir"), QStringLiteral("read-back files"),
                                    QStringLiteral("DIR"));
  const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("first address, six pairs"),
                                   QStringLiteral("AA:BB:CC:DD:EE:FF"));
  const QCommandLineOption tag(QStringLiteral("tag"), QStringLiteral("inserted into the file names: kestrel-TAG-idle.png"),
                               QStringLiteral("TAG"));
  const QCommandLineOption poolShots(QStringLiteral("pool-shots"), QStringLiteral("also the pool's dialog and states"));
  const QCommandLineOption poolUrl(QStringLiteral("pool-url"), QStringLiteral("a pool's database for the open state"),
                                   QStringLiteral("URL"));
  const QCommandLineOption poolName(QStringLiteral("pool-name"), QStringLiteral("the pool's name"),
                                    QStringLiteral("NAME"));
  parser.addOptions({sim, image, out, readback, address, tag, poolShots, poolUrl, poolName});
  parser.process(app);
  if (!parser.isSet(sim) || !parser.isSet(image) || !parser.isSet(out)) {
    std::fprintf(stderr, "usage: kestrel-screenshots --sim DIR --image FILE --out DIR [--readback-dir DIR] "
                         "[--address AA:BB:CC:DD:EE:FF]\n");
    return 2;
  }
  kestrel::SimTransport transport(parser.value(sim).toStdString());
  kestrel::EngineOptions options;
  if (parser.isSet(readback)) options.readbackDir = parser.value(readback).toStdString();
  kestrel::ui::DownloadDialog dialog(transport, QStringLiteral("模拟适配器: %1").arg(parser.value(sim)), options);
  dialog.show();
  if (!QTest::qWaitForWindowExposed(&dialog)) return 1;

  const QString imagePath = parser.value(image);
  dialog.chooseImage = [imagePath] { return imagePath; };
  dialog.findChild<QPushButton*>(QStringLiteral("ctl1013"))->click();
  if (!WaitFor([&] { return !dialog.loadPending(); }, 30000)) return 1;
  if (parser.isSet(address)) {
    const QStringList pairs = parser.value(address).split(QLatin1Char(':'));
    for (int i = 0; i < 6 && i < pairs.size(); ++i) {
      auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(1005 - i));
      box->clear();
      QTest::keyClicks(box, pairs[i]);
    }
    dialog.findChild<QPushButton*>(QStringLiteral("ctl1014"))->click();
  }
  const QDir dir(parser.value(out));
  const QString prefix = parser.isSet(tag) ? QStringLiteral("kestrel-%1-").arg(parser.value(tag)) : QStringLiteral("kestrel-");
  bool ok = Save(&dialog, dir.filePath(prefix + QStringLiteral("idle.png")));

  dialog.findChild<QPushButton*>(QStringLiteral("ctl1006"))->click();
  auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("ctl1015"));
  WaitFor([&] { return bar->maximum() > 100 && bar->value() > bar->maximum() / 3; }, 30000);
  ok = Save(&dialog, dir.filePath(prefix + QStringLiteral("burning.png"))) && ok;
  if (!WaitFor([&] { return !dialog.operationRunning(); }, 120000)) return 1;
  ok = Save(&dialog, dir.filePath(prefix + QStringLiteral("after-burn.png"))) && ok;
  if (!parser.isSet(poolShots)) return ok ? 0 : 1;

  // The settings go to a folder of their own, never the user's.
  QTemporaryDir settings;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  qputenv("XDG_STATE_HOME", QFile::encodeName(settings.filePath(QStringLiteral("state"))));
  {
    kestrel::ui::PoolDialog box({QStringLiteral("host=db.line port=5432 dbname=addresses user=kestrel"),
                                 QStringLiteral("line-a"), QString()},
                                &dialog);
    box.show();
    if (!QTest::qWaitForWindowExposed(&box)) return 1;
    ok = Save(&box, dir.filePath(prefix + QStringLiteral("pool-settings.png"))) && ok;
    auto* url = box.findChild<QLineEdit*>(QStringLiteral("ctl1116"));
    url->setText(QStringLiteral("postgresql://kestrel:secret@db.line/addresses"));
    box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    ok = Save(&box, dir.filePath(prefix + QStringLiteral("pool-settings-refused.png"))) && ok;
  }
  using State = kestrel::ui::DownloadDialog::PoolState;
  dialog.UsePool({QStringLiteral("host=127.0.0.1 port=1 dbname=addresses"), QStringLiteral("line-a"), QString()});
  if (!WaitFor([&] { return dialog.poolState() == State::kFailed; }, 30000)) return 1;
  ok = Save(&dialog, dir.filePath(prefix + QStringLiteral("pool-unreachable.png"))) && ok;
  if (parser.isSet(poolUrl)) {
    dialog.UsePool({parser.value(poolUrl), parser.value(poolName), QStringLiteral("station-1")});
    if (!WaitFor([&] { return dialog.poolState() == State::kOpen; }, 30000)) return 1;
    // "地址设定" under a pool: refused, the range is the pool's.
    dialog.findChild<QPushButton*>(QStringLiteral("ctl1014"))->click();
    ok = Save(&dialog, dir.filePath(prefix + QStringLiteral("pool-open.png"))) && ok;
    dialog.findChild<QPushButton*>(QStringLiteral("ctl1006"))->click();
    if (!WaitFor([&] { return !dialog.operationRunning(); }, 120000)) return 1;
    ok = Save(&dialog, dir.filePath(prefix + QStringLiteral("pool-after-burn.png"))) && ok;
  }
  return ok ? 0 : 1;
}
