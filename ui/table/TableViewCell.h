#pragma once
// A table row. The table creates cells through the factory registered for a reuse identifier,
// positions them in its content coordinates (frame = the row's rectangle, full table width) and
// hands cells that scrolled away back out for other rows (prepareForReuse runs first).
//
// Content goes into contentView(), which covers the cell: on every layout pass the base
// layoutSubviews sets the content view's frame to the cell's bounds. A row that wants its
// content inset (a card on a grey table) overrides layoutSubviews, calls the base, then changes
// the content view's frame. Constraints may relate content-view subviews to the cell's own edges.
//
// Subclasses are created like any view: `static std::shared_ptr<MyCell> create(ui::CellStyle,
// const std::string& reuseIdentifier)` constructs (the constructors are not public) into a
// shared_ptr and then adds subviews to contentView(). TableView::registerCell<MyCell>(id)
// registers exactly that function.
#include <memory>
#include <string>

#include "ui/core/View.h"

namespace ui {

enum class CellStyle { default_, value1, value2, subtitle };

// How a selected row is highlighted: none, or the platform's default grey.
enum class CellSelectionStyle { none, default_ };

class TableViewCell : public View {
 public:
  static std::shared_ptr<TableViewCell> create(CellStyle style, const std::string& reuseIdentifier);
  ~TableViewCell() override;

  CellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }

  // The view that holds the row's content. It is attached to the cell the first time it is asked
  // for after construction (a constructor cannot attach it), and always sits behind the cell's
  // other subviews.
  const std::shared_ptr<View>& contentView();

  CellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(CellSelectionStyle style) { selectionStyle_ = style; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

  // Runs just before the table hands this cell out again for another row. The base clears the
  // selected and highlighted states; subclasses reset per-row state here and call the base.
  virtual void prepareForReuse();

  // Sets the content view's frame to the cell's bounds.
  void layoutSubviews() override;
  std::string className() const override { return "TableViewCell"; }

 protected:
  // Made only through create() (or a subclass's).
  TableViewCell(CellStyle style, std::string reuseIdentifier);

 private:
  friend class TableView;
  void attachContentView();
  // The hairline the table draws under the row (separatorStyle singleLine), inset 15 on the left.
  void setSeparator(bool visible, Color color);
  void placeSeparator();

  CellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<View> separator_;
  CellSelectionStyle selectionStyle_ = CellSelectionStyle::default_;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace ui
