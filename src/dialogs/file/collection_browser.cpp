/*
 * Shows a document collection as painted rows and hands the selected ones to the opener. Refresh
 * fills the list and installs a fresh delegate, which builds the icons and titles once and
 * measures and paints the rows from them. A row stores its item's index under kItemRole, so rows,
 * delegate and collection_ have to change together. A selection change tests the open button
 * again; that button and a double click both end in accept.
 */
#include "dialogs/file/collection_browser.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "dialogs/base/control_id.h"
#include "document/link_scheme.h"
#include "render/icon_pictures.h"
#include "render/picture_image.h"
#include "text/text_editor.h"
#include "text/text_image.h"
#include "text/text_node.h"

namespace vel {
namespace {

constexpr int32_t kItemRole = Qt::UserRole + 1;

class CollectionItemDelegate : public QStyledItemDelegate {
 public:
  // Titles are built in item order, so titles_[i] belongs to items[i] only while the item list
  // stays unchanged; a changed collection needs a new delegate.
  CollectionItemDelegate(const DocumentCollection* collection, QObject* parent)
      : QStyledItemDelegate(parent), collection_(collection) {
    // The upper bound is included, so that icons_ holds a picture at the position of every kind
    // from 0 to kCollectionItemCollection.
    for (int32_t kind = 0; kind <= kCollectionItemCollection; ++kind) {
      icons_.push_back(CollectionItemIcon(kind));
    }
    layout_ = MeasureCollectionIcons(icons_);
    for (const CollectionItem& item : collection->items) {
      titles_.push_back(NewCollectionTitle(item.primaryDescription));
    }
  }
  ~CollectionItemDelegate() override {
    for (TextNode* title : titles_) FreeTextNode(title);
  }
  CollectionItemDelegate(const CollectionItemDelegate&) = delete;
  CollectionItemDelegate& operator=(const CollectionItemDelegate&) = delete;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    if (selected) painter->fillRect(option.rect, option.palette.highlight());
    const QColor colour =
        selected ? option.palette.highlightedText().color() : option.palette.text().color();
    painter->save();
    DrawCollectionListItem(painter, option.rect, layout_, IconOf(index), TitleOf(index),
                           CollectionTitleStyle(option.font, colour));
    painter->restore();
  }
  // Uses the same font as paint, so the row has room for what is drawn; only the size is read
  // here, hence the fixed black.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return MeasureCollectionListItem(layout_, TitleOf(index),
                                     CollectionTitleStyle(option.font, Qt::black));
  }

 private:
  size_t ItemOf(const QModelIndex& index) const {
    return static_cast<size_t>(index.data(kItemRole).toInt());
  }
  // An index past the titles, or a negative one made huge by the cast to size_t, gives null. A row
  // without the role reads as item 0, since toInt returns 0 for absent data.
  TextNode* TitleOf(const QModelIndex& index) const {
    const size_t i = ItemOf(index);
    return i < titles_.size() ? titles_[i] : nullptr;
  }
  QImage IconOf(const QModelIndex& index) const {
    const int32_t kind = CollectionItemKindOf(*collection_, ItemOf(index));
    return kind >= 0 && static_cast<size_t>(kind) < icons_.size()
               ? icons_[static_cast<size_t>(kind)]
               : QImage();
  }

  const DocumentCollection* collection_;
  std::vector<QImage> icons_;
  std::vector<TextNode*> titles_;
  CollectionRowLayout layout_;
};

}  // namespace

QImage CollectionItemIcon(int32_t itemKind) {
  // The program's own pictures where it has them; the style's otherwise.
  // The stored bitmap carries a one-pixel border round the picture.
  if (const PictureImage* picture = GetIconPicture(itemKind); picture != nullptr) {
    return picture->bitmap.copy(1, 1, picture->width, picture->height);
  }
  QStyle* style = QApplication::style();
  if (style == nullptr) return QImage();
  const QStyle::StandardPixmap which = itemKind == kCollectionItemCollection ? QStyle::SP_DirIcon
                                       : itemKind == kCollectionItemDocument
                                           ? QStyle::SP_FileIcon
                                           : QStyle::SP_FileLinkIcon;
  return style->standardIcon(which).pixmap(32, 32).toImage();
}

// With icons 16 and 32 wide the column becomes 40; with no icons it is just the gap of 8, and the
// height 0.
CollectionRowLayout MeasureCollectionIcons(const std::vector<QImage>& icons) {
  CollectionRowLayout layout;
  int32_t widest = 0;
  for (const QImage& icon : icons) {
    widest = std::max(widest, icon.width());
    layout.tallestIcon = std::max(layout.tallestIcon, icon.height());
  }
  layout.iconColumn = widest + kCollectionIconGap;
  return layout;
}

TextNode* NewCollectionTitle(const std::u16string& description) {
  return NewTextFromPlainTextWide(description.c_str(), static_cast<int32_t>(description.size()));
}

TextStyle CollectionTitleStyle(const QFont& font, const QColor& colour) {
  TextStyle style{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  // pointSize is -1 for a font sized in pixels; 10 points stand in for it.
  const int points = font.pointSize() > 0 ? font.pointSize() : 10;
  style.size = static_cast<int16_t>(std::clamp(points, 1, 127));
  // Colour channels are stored plus one, so 0 to 255 becomes 1 to 256.
  style.red = static_cast<int16_t>(colour.red() + 1);
  style.green = static_cast<int16_t>(colour.green() + 1);
  style.blue = static_cast<int16_t>(colour.blue() + 1);
  return style;
}

QSize MeasureCollectionListItem(const CollectionRowLayout& layout, TextNode* title,
                                const TextStyle& style) {
  const TextImageExtent extent = LayOutTextImage(title, style);
  // The icon's height counts in full although it is drawn at 0.85, which leaves some air: a 32
  // pixel icon is drawn 27.2 high, with 2.4 pixels above and below in a row of 32.
  return QSize(layout.iconColumn + extent.width,
               std::max(layout.tallestIcon, extent.ascent + extent.descent));
}

void DrawCollectionListItem(QPainter* painter, const QRect& row, const CollectionRowLayout& layout,
                            const QImage& icon, TextNode* title, const TextStyle& style) {
  if (!icon.isNull()) {
    const QTransform saved = painter->transform();
    // The target rectangle does the scaling. A 32 pixel wide icon in a column of 40 is drawn 27.2
    // wide and starts 6.4 from the row's left edge.
    const double w = icon.width() * kCollectionIconScale;
    const double h = icon.height() * kCollectionIconScale;
    const double x = row.left() + (layout.iconColumn - w) / 2.0;
    const double y = row.top() + (row.height() - h) / 2.0;
    painter->drawImage(QRectF(x, y, w, h), icon);
    painter->setTransform(saved);
  }
  const QImage picture = RenderTextImage(title, style);
  if (picture.isNull()) return;
  const int32_t height = picture.height();
  const int32_t top = row.top() + (row.height() - height) / 2;
  painter->drawImage(QPoint(row.left() + layout.iconColumn, top), picture);
}

CollectionBrowserDialog::CollectionBrowserDialog(DocumentCollection collection,
                                                 CollectionLinkOpener opener, QWidget* parent)
    : QDialog(parent), collection_(std::move(collection)), opener_(std::move(opener)) {
  setWindowTitle(QStringLiteral("远程文件浏览器"));
  auto* layout = new QVBoxLayout(this);
  title_ = new QLineEdit(this);
  title_->setReadOnly(true);
  SetControlId(title_, kCollectionTitleId);
  layout->addWidget(title_);
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetControlId(list_, kCollectionListId);
  layout->addWidget(list_, 1);
  auto* row = new QHBoxLayout;
  open_ = new QPushButton(QStringLiteral("打开"), this);
  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  open_->setDefault(true);
  SetControlId(open_, kControlIdOk);
  SetControlId(cancel_, kControlIdCancel);
  row->addStretch(1);
  row->addWidget(open_);
  row->addWidget(cancel_);
  layout->addLayout(row);
  connect(open_, &QPushButton::clicked, this, &CollectionBrowserDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateOpenButton(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  resize(420, 360);
  // Refresh comes last because it uses the title, list and open button made above.
  Refresh();
}

// Members are destroyed before the base class deletes the child widgets. Left to the list, the
// delegate would for a while point to a collection_ already gone.
CollectionBrowserDialog::~CollectionBrowserDialog() {
  // The delegate reads the collection: it goes first.
  if (QAbstractItemDelegate* delegate = list_->itemDelegate()) delete delegate;
}

void CollectionBrowserDialog::ReplaceCollection(DocumentCollection collection) {
  collection_ = std::move(collection);
  Refresh();
}

void CollectionBrowserDialog::Refresh() {
  title_->setText(QString::fromStdU16String(collection_.description));
  // setItemDelegate neither owns nor deletes the previous delegate, so it is deleted below once
  // the list uses the new one. On the first call this is the list's default delegate.
  QAbstractItemDelegate* old = list_->itemDelegate();
  {
    // Keeps a cleared selection from updating the button while the list is half built; the call at
    // the end does it once.
    const QSignalBlocker quiet(list_);
    list_->clear();
    list_->setItemDelegate(new CollectionItemDelegate(&collection_, list_));
    for (size_t i = 0; i < collection_.items.size(); ++i) {
      auto* item = new QListWidgetItem(list_);
      item->setData(kItemRole, static_cast<int>(i));
      item->setToolTip(QString::fromStdU16String(collection_.items[i].secondaryDescription));
    }
  }
  delete old;
  UpdateOpenButton();
}

// Walks the rows from the top, so the indexes come out ascending whatever order they were clicked
// in.
std::vector<int32_t> CollectionBrowserDialog::SelectedItems() const {
  std::vector<int32_t> out;
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->isSelected()) out.push_back(list_->item(row)->data(kItemRole).toInt());
  }
  return out;
}

void CollectionBrowserDialog::UpdateOpenButton() {
  open_->setEnabled(CollectionSelectionIsOpenable(collection_, SelectedItems()));
}

void CollectionBrowserDialog::accept() {
  const std::vector<int32_t> chosen = SelectedItems();
  // A double click arrives here even while the open button is disabled, so the selection is tested
  // again.
  if (!CollectionSelectionIsOpenable(collection_, chosen)) return;
  // Opening may bring another collection into this browser: what it
  // opens is the collection as it was when OK was pressed.
  const DocumentCollection opened = collection_;
  // The opener may run code that deletes this dialog; the guard then turns null, and no member is
  // touched afterwards.
  const QPointer<CollectionBrowserDialog> alive(this);
  // An empty opener counts as a failure and, like a failed opening, leaves the dialog open.
  const bool ok = opener_ && OpenSelectedCollectionItems(opened, chosen, opener_);
  if (alive && ok) QDialog::accept();
}

}  // namespace vel
