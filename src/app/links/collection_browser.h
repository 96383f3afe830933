#pragma once
// The collection browser: the items of a document collection in an
// owner-drawn list (icon column, formatted title), opening the chosen ones
// through the link opener.
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <vector>

#include "document/document_collection.h"
#include "engine/base/text_style.h"

class QColor;
class QLabel;
class QListWidget;
class QPainter;
class QPushButton;

namespace vel {

struct TextNode;

// Icons are drawn at this share of the current scale.
inline constexpr double kCollectionIconScale = 0.85;
inline constexpr int32_t kCollectionIconGap = 8;

// The picture of a collection item kind (document, link, collection).
QImage CollectionItemIcon(int32_t itemKind);

// The icon column of a list: the widest icon and 8 pixels, and the
// tallest icon.
struct CollectionRowLayout {
  int32_t iconColumn = kCollectionIconGap;
  int32_t tallestIcon = 0;
};
CollectionRowLayout MeasureCollectionIcons(const std::vector<QImage>& icons);

// A row's formatted title: the primary description as a text node (a
// paragraph when it has line breaks), owned by the caller (FreeTextNode).
TextNode* NewCollectionTitle(const std::u16string& description);
// The style titles are laid out in: the table's first face at the list
// font's point size, in the colour given.
TextStyle CollectionTitleStyle(const QFont& font, const QColor& colour);

// Width: icon column and title; height: the taller of icon and title's
// ascent plus descent. A null title measures as an empty one.
QSize MeasureCollectionListItem(const CollectionRowLayout& layout, TextNode* title,
                                const TextStyle& style);
// The icon centred in the icon column and the row at 0.85 of the painter's
// scale (restored afterwards); the title after the column, centred by its
// ascent and descent.
void DrawCollectionListItem(QPainter* painter, const QRect& row, const CollectionRowLayout& layout,
                            const QImage& icon, TextNode* title, const TextStyle& style);

class CollectionBrowserDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CollectionBrowserDialog(const DocumentCollection* collection, QWidget* parent = nullptr);
  std::vector<int32_t> SelectedItems() const;
  QListWidget* List() const { return list_; }
  QPushButton* OpenButton() const { return open_; }

 private:
  void UpdateOpenButton();

  const DocumentCollection* collection_;
  QListWidget* list_ = nullptr;
  QPushButton* open_ = nullptr;
};

// Test seam: what runs the browser; it answers the items to open, or
// nothing when cancelled. An empty function restores the dialog.
using CollectionBrowserRunner = std::function<std::vector<int32_t>(const DocumentCollection&)>;
void SetCollectionBrowserRunnerForTesting(CollectionBrowserRunner runner);
std::vector<int32_t> RunCollectionBrowser(const DocumentCollection& collection);

}  // namespace vel
