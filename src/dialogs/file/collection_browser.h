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
#include "engine/base/status.h"
#include "engine/base/text_style.h"

class QColor;
class QLabel;
class QLineEdit;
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

// Control ids of the browser.
inline constexpr uint16_t kCollectionListId = 1705;
inline constexpr uint16_t kCollectionTitleId = 1706;

// "远程文件浏览器": the collection's title and its items; "打开" opens the
// selected ones through the opener and closes only when that succeeds.
class CollectionBrowserDialog : public QDialog {
  Q_OBJECT
 public:
  CollectionBrowserDialog(DocumentCollection collection, CollectionLinkOpener opener,
                          QWidget* parent = nullptr);
  ~CollectionBrowserDialog() override;
  // Takes another collection in place of the one shown.
  void ReplaceCollection(DocumentCollection collection);
  const DocumentCollection& Collection() const { return collection_; }
  std::vector<int32_t> SelectedItems() const;
  QListWidget* List() const { return list_; }
  QLineEdit* TitleField() const { return title_; }
  QPushButton* OpenButton() const { return open_; }
  QPushButton* CancelButton() const { return cancel_; }

  void accept() override;

 private:
  void Refresh();
  void UpdateOpenButton();

  DocumentCollection collection_;
  CollectionLinkOpener opener_;
  QListWidget* list_ = nullptr;
  QLineEdit* title_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace vel
