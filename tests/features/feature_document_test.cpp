// Stored documents of the feature areas, one case per document: opened with
// File ▸ 打开, the view is compared with the stored picture, the objects
// with the stored list; saved with File ▸ 另存为 and reopened, the objects
// must be the same again. `--remake` first makes each document through the
// program as a user would (tools, clicks, menus, dialogs) and stores it with
// File ▸ 另存为, its picture and its objects (README.md).
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/frame/format_bar.h"
#include "app/frame/main_frame.h"
#include "constructions/point.h"
#include "dialogs/base/control_id.h"
#include "dialogs/controls/calc_editor_widget.h"
#include "dialogs/number/calculator_dialog.h"
#include "engine/objects/caption_record.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "feature_remake.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "text/labels.h"
#include "text/text_template.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

using feature_testing::g_remake;

constexpr int32_t kCloseRecord = 101;
constexpr uint16_t kRotateAngleEdit = 1032;
// The view every document is made and drawn in.
const QSize kViewSize(400, 300);

// Font antialiasing and hinting differ between FreeType versions and
// between the fonts a machine has, which moves glyph edges by a pixel and
// changes their grey levels. So a pixel matches when a pixel of the other
// picture within one pixel of it has every channel within kChannelSlack of
// it, and a few pixels may still differ. A missing or moved point, line or
// text, or a changed colour, leaves far more than kStrayPixels.
constexpr int kChannelSlack = 64;
constexpr int kStrayPixels = 12;

bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= kChannelSlack &&
         std::abs(qGreen(a) - qGreen(b)) <= kChannelSlack &&
         std::abs(qBlue(a) - qBlue(b)) <= kChannelSlack;
}

// Pixels of `a` that no pixel of `b` around them matches; marked red in
// `marks`.
int Unmatched(const QImage& a, const QImage& b, QImage* marks) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb pixel = a.pixel(x, y);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy) {
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int u = x + dx;
          const int v = y + dy;
          if (u >= 0 && v >= 0 && u < b.width() && v < b.height())
            found = Near(pixel, b.pixel(u, v));
        }
      }
      if (!found) {
        ++count;
        marks->setPixel(x, y, qRgb(255, 0, 0));
      }
    }
  }
  return count;
}

// Both ways, so that an object missing from either picture counts.
int DifferingPixels(const QImage& actual, const QImage& expected, QImage* marks) {
  if (actual.size() != expected.size()) return actual.width() * actual.height();
  *marks = expected.convertToFormat(QImage::Format_RGB32);
  return Unmatched(actual, expected, marks) + Unmatched(expected, actual, marks);
}

std::string Plain(TextNode* node) {
  return node != nullptr ? WritePlainTextUtf8(node) : std::string();
}

std::string Number(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.6g", std::abs(value) < 5e-7 ? 0.0 : value);
  return buffer;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::vector<std::string> ReadLines(const QString& path) {
  std::vector<std::string> lines;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return lines;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (!line.isEmpty()) lines.push_back(line.toStdString());
  }
  return lines;
}

bool WriteLines(const QString& path, const std::vector<std::string>& lines) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
  for (const std::string& line : lines) {
    file.write(line.c_str());
    file.write("\n");
  }
  return true;
}

class FeatureDocument;
using Recipe = std::function<void(FeatureDocument*)>;

struct DocumentCase {
  const char* name;
  // Under tests/features/: the document, and beside it its picture
  // (.png) and its objects (.objects).
  const char* path;
  // How a user makes it; none for a document of an older version, which
  // is kept as it was written.
  Recipe make;
  // The message that opening it shows (an older version's document opens
  // as a copy, and says so); none when it opens silently.
  const char* notice = nullptr;
};

void PrintTo(const DocumentCase& c, std::ostream* out) {
  *out << c.name;
}

class FeatureDocument : public ProgramFixture, public ::testing::WithParamInterface<DocumentCase> {
 public:
  // What the recipes below do, as a user does it.
  using ProgramFixture::Click;
  using ProgramFixture::ClickControl;
  using ProgramFixture::ClientOf;
  using ProgramFixture::Control;
  using ProgramFixture::Frame;
  using ProgramFixture::Idle;
  using ProgramFixture::Key;
  using ProgramFixture::Menu;
  using ProgramFixture::OnModal;
  using ProgramFixture::Settle;
  using ProgramFixture::Type;
  using ProgramFixture::TypeInto;

  static QString Source(const char* relative) {
    return QStringLiteral(VELORA_FEATURES_DIR "/") + QString::fromUtf8(relative);
  }
  static QString Beside(const QString& document, const char* suffix) {
    const QFileInfo info(document);
    return info.dir().filePath(info.completeBaseName() + QString::fromLatin1(suffix));
  }

  // One line per object, in list order: its kind, its parents by their
  // places in the list, its label, and what it shows or where it is.
  static std::vector<std::string> Describe(Sketch* sketch) {
    std::vector<std::string> lines;
    const std::vector<GObj*> objects = Objects(sketch);
    auto placeOf = [&objects](const GObj* parent) {
      for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] == parent) return std::to_string(i);
      }
      return std::string("?");
    };
    for (size_t i = 0; i < objects.size(); ++i) {
      GObj* o = objects[i];
      std::string line = std::to_string(i) + " class " + std::to_string(o->classIndex) + " row " +
                         std::to_string(o->row) + " parents [";
      for (int32_t p = 0; p < ParentCount(*sketch, o); ++p) {
        if (p > 0) line += ' ';
        line += placeOf(ParentAt(*sketch, o, p));
      }
      line += "]";
      // A hidden label is compared once it is a name the file keeps (at
      // the display level or above); below that it is a placeholder that
      // is only made when something asks for the name.
      if (LabelShown(o)) {
        line += " label \"" + LabelOf(o).toStdString() + "\"";
      } else if (o->label.level >= kLabelDisplay) {
        line += " hidden label \"" + LabelOf(o).toStdString() + "\"";
      }
      if (o->hidden != 0) line += " hidden";
      if (ClassOf(o) == ObjectClass::Point) {
        line += " at " + Number(AsPoint(o)->x) + " " + Number(AsPoint(o)->y);
      }
      if (IsValueObject(o)) {
        line += " value " + Number(AsValueObject(o)->value) + " text \"" +
                Plain(AsValueObject(o)->labelNode) + "\"";
      }
      if (HasCaptionLayout(o)) line += " text \"" + Plain(AsCaption(o)->text.root) + "\"";
      lines.push_back(line);
    }
    return lines;
  }

  // The active view's viewport made the stored size, by sizing the
  // document's window around it (not maximised), so that pictures and the
  // places new objects take do not depend on the bars' sizes; the main
  // window keeps its size, so that every toolbox button shows.
  void FitView() {
    QWidget* window = ActiveView();
    while (window != nullptr && qobject_cast<QMdiSubWindow*>(window) == nullptr) {
      window = window->parentWidget();
    }
    ASSERT_NE(window, nullptr);
    if (window->isMaximized()) {
      window->showNormal();
      Settle(100);
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
      const QSize now = ActiveView()->viewport()->size();
      if (now == kViewSize) return;
      window->resize(window->size() + kViewSize - now);
      Settle(100);
    }
    ASSERT_EQ(ActiveView()->viewport()->size(), kViewSize);
  }
  QImage Picture() {
    Settle(200);
    return ViewImage().convertToFormat(QImage::Format_RGB32);
  }

  // Sketch coordinates of the view's top-left, so that recipes click on
  // fixed places of the paper.
  QPoint At(int x, int y) const { return ClientOf(x, y); }
  void Paper() { Click(QPoint(5, 5)); }
  bool Tool(int32_t tool) { return ChooseTool(tool); }
  void Select(const std::vector<GObj*>& objects) {
    Paper();
    bool first = true;
    for (GObj* o : objects) {
      Click(ClientOf(o), first ? Qt::NoModifier : Qt::ShiftModifier);
      first = false;
    }
  }
  void SelectAt(const std::vector<QPoint>& places) {
    Paper();
    bool first = true;
    for (QPoint p : places) {
      Click(p, first ? Qt::NoModifier : Qt::ShiftModifier);
      first = false;
    }
  }
  std::vector<GObj*> Points() {
    std::vector<GObj*> out;
    for (GObj* o : Objects(ActiveSketch())) {
      if (ClassOf(o) == ObjectClass::Point) out.push_back(o);
    }
    return out;
  }
  GObj* Newest() {
    const std::vector<GObj*> all = Objects(ActiveSketch());
    return all.empty() ? nullptr : all.back();
  }
  // A press of the calculator's OK after typing, as in Graph ▸ 绘制新函数.
  static void TypeExpression(QWidget* window, const QString& typed) {
    auto* dialog = qobject_cast<CalculatorDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    dialog->Editor()->setFocus();
    QTest::keyClicks(dialog->Editor(), typed);
    ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
  }
  // The menu item, run; when it is missing or greyed the failure lists
  // what its menu offered.
  bool Run(const QStringList& path) {
    if (Menu(path)) return true;
    QStringList offered;
    if (QAction* menu = FindMenuAction(path.mid(0, path.size() - 1)); menu && menu->menu()) {
      for (QAction* a : menu->menu()->actions()) {
        if (!a->isSeparator()) offered << a->text() + (a->isEnabled() ? "" : " (greyed)");
      }
    }
    int selected = 0;
    const Sketch& active = *ActiveSketch();
    for (GObj* o = active.At(active.selectionHead); o != nullptr; o = active.At(o->nextSelected)) {
      ++selected;
    }
    ADD_FAILURE() << path.join(u'/').toStdString() << " not run with " << selected
                  << " object(s) selected of\n"
                  << Join(Describe(ActiveSketch()))
                  << "offered: " << offered.join(u'|').toStdString();
    return false;
  }
  void NoComplaints() {
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u'|').toStdString();
    EXPECT_EQ(PendingModalSteps(), 0u);
  }

  // Makes the document in a new sketch and stores it with the program's
  // own save; the picture and objects are those of the stored file opened.
  void Remake(const DocumentCase& c, const QString& path) {
    if (c.make) {
      ASSERT_NE(NewSketch(), nullptr);
      FitView();
      c.make(this);
      if (HasFatalFailure()) return;
      // Nothing selected, so that the picture shows the objects plain.
      Paper();
      NoComplaints();
      // The old file goes first, so that the save dialog asks nothing.
      QFile::remove(path);
      ASSERT_FALSE(SaveAs(path).isEmpty()) << path.toStdString();
      ASSERT_TRUE(Command(kCloseRecord));
    }
    ASSERT_NE(Open(path), nullptr);
    FitView();
    ASSERT_TRUE(Picture().save(Beside(path, ".png")));
    // An older document's objects are kept by hand, from what the older
    // version's file holds; they are not remade.
    if (c.make) {
      ASSERT_TRUE(WriteLines(Beside(path, ".objects"), Describe(ActiveSketch())));
    }
    ASSERT_TRUE(Command(kCloseRecord));
    // The older document's notice, and the question whether to save its
    // copy, belong to the making.
    messages.clear();
  }
};

TEST_P(FeatureDocument, OpensAsStoredAndSurvivesSaveAs) {
  const DocumentCase& c = GetParam();
  const QString path = Source(c.path);
  if (g_remake) {
    Remake(c, path);
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();

  ASSERT_NE(Open(path), nullptr);
  if (c.notice != nullptr) {
    EXPECT_EQ(messages.join(u'|').toStdString(), c.notice);
    messages.clear();
  }
  FitView();
  const QImage actual = Picture();
  const QImage expected(Beside(path, ".png"));
  ASSERT_FALSE(expected.isNull()) << "no picture beside " << path.toStdString();
  QImage marks;
  const int differing =
      DifferingPixels(actual, expected.convertToFormat(QImage::Format_RGB32), &marks);
  if (differing > kStrayPixels) {
    const QString out = QStringLiteral(VELORA_FEATURES_OUTPUT_DIR);
    QDir().mkpath(out);
    const QString base = out + u'/' + QString::fromUtf8(c.name);
    actual.save(base + QStringLiteral(".actual.png"));
    marks.save(base + QStringLiteral(".differing.png"));
    ADD_FAILURE() << differing << " pixels differ from " << Beside(path, ".png").toStdString()
                  << "; the view as drawn is " << base.toStdString() << ".actual.png, the "
                  << "differing pixels are red in " << base.toStdString() << ".differing.png";
  }

  const std::vector<std::string> opened = Describe(ActiveSketch());
  EXPECT_EQ(opened, ReadLines(Beside(path, ".objects")));

  const QString copy = work.filePath(QStringLiteral("copy.vel"));
  ASSERT_FALSE(SaveAs(copy).isEmpty());
  ASSERT_TRUE(Command(kCloseRecord));
  ASSERT_NE(Open(copy), nullptr);
  EXPECT_EQ(Describe(ActiveSketch()), opened);
  NoComplaints();
}

// Points clicked with the point tool, a segment by its tool (making its
// two points), a line through two more points and a circle by the compass.
void PointsLinesCircles(FeatureDocument* t) {
  ASSERT_TRUE(t->Tool(kToolPoint));
  t->Click(t->At(40, 40));
  t->Click(t->At(80, 250));
  ASSERT_TRUE(t->Tool(kToolSegment));
  t->Click(t->At(60, 90));
  t->Click(t->At(200, 60));
  ASSERT_TRUE(t->Tool(kToolPoint));
  // The line through two more points, from the menu: the toolbox shows
  // the segment tool in the straight tools' place.
  t->Click(t->At(120, 200));
  t->Click(t->At(200, 150));
  ASSERT_TRUE(t->Tool(kToolTranslateArrow));
  const std::vector<GObj*> points = t->Points();
  ASSERT_EQ(points.size(), 6u);
  t->Select({points[4], points[5]});
  ASSERT_TRUE(t->Run({"构造", "直线"}));
  ASSERT_TRUE(t->Tool(kToolCompass));
  t->Click(t->At(300, 160));
  t->Click(t->At(360, 180));
  ASSERT_TRUE(t->Tool(kToolTranslateArrow));
}

// A triangle measured: a side's length and an angle, whose texts name the
// points by the labels the measuring gives them.
void MeasurementsWithLabels(FeatureDocument* t) {
  ASSERT_TRUE(t->Tool(kToolPoint));
  t->Click(t->At(60, 230));
  t->Click(t->At(250, 230));
  t->Click(t->At(130, 70));
  ASSERT_TRUE(t->Tool(kToolTranslateArrow));
  const std::vector<GObj*> vertices = t->Points();
  ASSERT_EQ(vertices.size(), 3u);
  t->Select({vertices[0], vertices[1]});
  ASSERT_TRUE(t->Run({"度量", "距离"}));
  t->Select({vertices[0], vertices[2], vertices[1]});
  ASSERT_TRUE(t->Run({"度量", "角度"}));
}

// A segment rotated by 90 degrees about a marked centre.
void Rotation(FeatureDocument* t) {
  ASSERT_TRUE(t->Tool(kToolPoint));
  t->Click(t->At(200, 150));
  ASSERT_TRUE(t->Tool(kToolSegment));
  t->Click(t->At(240, 140));
  t->Click(t->At(340, 90));
  ASSERT_TRUE(t->Tool(kToolTranslateArrow));
  const std::vector<GObj*> points = t->Points();
  ASSERT_EQ(points.size(), 3u);
  t->Select({points[0]});
  ASSERT_TRUE(t->Run({"变换", "标记中心"}));
  t->SelectAt({t->At(290, 115)});
  t->OnModal([](QWidget* window) {
    FeatureDocument::TypeInto(FeatureDocument::Control(window, kRotateAngleEdit),
                              QStringLiteral("90"));
    ASSERT_TRUE(FeatureDocument::ClickControl(window, kControlIdOk));
  });
  ASSERT_TRUE(t->Run({"变换", "旋转"}));
}

// Graph ▸ 绘制新函数 with nothing selected: the function and its plot
// on a new coordinate system.
void FunctionPlot(FeatureDocument* t) {
  t->Paper();
  t->OnModal([](QWidget* w) { FeatureDocument::TypeExpression(w, QStringLiteral("x^2/2-1")); });
  t->Key(Qt::Key_G, Qt::ControlModifier);
}

// A point on a circle drives the midpoint of its segment to a free point;
// the midpoint's locus is a circle of half the radius.
void MidpointLocus(FeatureDocument* t) {
  ASSERT_TRUE(t->Tool(kToolCompass));
  t->Click(t->At(140, 150));
  t->Click(t->At(220, 150));
  ASSERT_TRUE(t->Tool(kToolPoint));
  t->Click(t->At(340, 150));
  ASSERT_TRUE(t->Tool(kToolTranslateArrow));
  // The circle, by a click on it above its centre.
  t->SelectAt({t->At(140, 70)});
  ASSERT_TRUE(t->Run({"构造", "圆上的点"}));
  GObj* driver = t->Newest();
  ASSERT_NE(driver, nullptr);
  ASSERT_EQ(ClassOf(driver), ObjectClass::Point);
  const std::vector<GObj*> points = t->Points();
  ASSERT_EQ(points.size(), 4u);
  t->Select({driver, points[2]});
  ASSERT_TRUE(t->Run({"构造", "线段"}));
  t->SelectAt({(t->ClientOf(driver) + t->ClientOf(points[2])) / 2});
  ASSERT_TRUE(t->Run({"构造", "中点"}));
  GObj* middle = t->Newest();
  t->Select({driver, middle});
  ASSERT_TRUE(t->Run({"构造", "轨迹"}));
}

// A caption typed with the text tool.
void Caption(FeatureDocument* t) {
  ASSERT_TRUE(t->Tool(kToolText));
  t->Click(t->At(60, 120));
  t->Type(QStringLiteral("Velora sketch 5"));
  t->Key(Qt::Key_Escape);
  ASSERT_TRUE(t->Tool(kToolTranslateArrow));
}

// A caption formatted as a teacher formats one: its last word underlined
// and larger as a run of its own, then the whole text bold, italic and red
// from the format bar.
void StyledCaption(FeatureDocument* t) {
  ASSERT_TRUE(t->Tool(kToolText));
  t->Click(t->At(40, 100));
  t->Type(QStringLiteral("Area = 12 cm"));
  t->Key(Qt::Key_Left, Qt::ShiftModifier);
  t->Key(Qt::Key_Left, Qt::ShiftModifier);
  FormatBarControls* bar = t->Frame()->FormatControls();
  ASSERT_NE(bar, nullptr);
  t->Idle();
  bar->Underline()->trigger();
  const int larger = bar->SizeBox()->findText(QStringLiteral("24"));
  ASSERT_GE(larger, 0);
  bar->SizeBox()->setCurrentIndex(larger);
  // As the box's list sends a pick.
  emit bar->SizeBox()->activated(larger);
  t->Settle();
  t->Key(Qt::Key_Escape);
  t->Idle();
  bar->Bold()->trigger();
  bar->Italic()->trigger();
  t->OnModal([](QWidget* window) {
    auto* dialog = qobject_cast<QColorDialog*>(window);
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(0xc0, 0x10, 0x20));
    dialog->accept();
  });
  bar->ColorButton()->click();
  t->Settle();
  ASSERT_TRUE(t->Tool(kToolTranslateArrow));
}

// A Hide/Show button for a point, made from Edit ▸ 操作类按钮.
void HideShowButton(FeatureDocument* t) {
  ASSERT_TRUE(t->Tool(kToolPoint));
  t->Click(t->At(300, 200));
  ASSERT_TRUE(t->Tool(kToolTranslateArrow));
  t->Select({t->Points()[0]});
  t->OnModal([](QWidget* w) { EXPECT_TRUE(FeatureDocument::ClickControl(w, kControlIdOk)); });
  ASSERT_TRUE(t->Run({"编辑", "操作类按钮", "隐藏/显示"}));
}

const DocumentCase kDocuments[] = {
    {"PointsLinesCircles", "construction/points_lines_circles.vel", PointsLinesCircles},
    {"MeasurementsWithLabels", "measurement/measured_triangle.vel", MeasurementsWithLabels},
    {"Rotation", "transformation/rotated_segment.vel", Rotation},
    {"FunctionPlot", "graph/function_plot.vel", FunctionPlot},
    {"Locus", "locus/midpoint_locus.vel", MidpointLocus},
    {"Caption", "caption/caption.vel", Caption},
    {"StyledCaption", "caption/styled_caption.vel", StyledCaption},
    {"ActionButton", "button/hide_show_button.vel", HideShowButton},
    // Written by the previous version: opened as a copy, saved anew.
    {"OlderVersion", "older/points_segment_circle_text.vl4", nullptr,
     "这份文件是由一个早期版本的绘台创建的，将打开一个副本。"},
};

INSTANTIATE_TEST_SUITE_P(Stored, FeatureDocument, ::testing::ValuesIn(kDocuments),
                         [](const ::testing::TestParamInfo<DocumentCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace program_testing
}  // namespace vel
