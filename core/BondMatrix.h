#pragma once
// A molecule's bond values (bond type, bond stereo) between pairs of atoms, kept
// per atom as its listed partners, so memory grows with atoms and bonds, not
// their square. It reads as the dense rows x columns matrix it stands for:
// m[a][b] is the value of the pair, 0 where none is listed, and rows and their
// values can be walked in order.

#include <cstddef>
#include <utility>
#include <vector>

class BondMatrix {
 public:
  // (partner, value) of one atom, partners ascending, values non-zero.
  using Entries = std::vector<std::pair<int, int>>;

  class Row {
   public:
    Row(const BondMatrix& matrix, int row) : matrix_(&matrix), row_(row) {}
    int operator[](int column) const { return matrix_->at(row_, column); }
    std::size_t size() const { return static_cast<std::size_t>(matrix_->columns_); }

    class iterator {
     public:
      iterator(const BondMatrix& matrix, int row, int column) : matrix_(&matrix), row_(row), column_(column) {}
      int operator*() const { return matrix_->at(row_, column_); }
      iterator& operator++() {
        ++column_;
        return *this;
      }
      bool operator!=(const iterator& other) const { return column_ != other.column_; }

     private:
      const BondMatrix* matrix_;
      int row_, column_;
    };
    iterator begin() const { return iterator(*matrix_, row_, 0); }
    iterator end() const { return iterator(*matrix_, row_, matrix_->columns_); }

   private:
    const BondMatrix* matrix_;
    int row_;
  };

  class iterator {
   public:
    iterator(const BondMatrix& matrix, int row) : matrix_(&matrix), row_(row) {}
    Row operator*() const { return Row(*matrix_, row_); }
    iterator& operator++() {
      ++row_;
      return *this;
    }
    bool operator!=(const iterator& other) const { return row_ != other.row_; }

   private:
    const BondMatrix* matrix_;
    int row_;
  };

  BondMatrix() = default;
  BondMatrix(int rows, int columns);
  // The non-zero entries of a dense matrix (which need not be symmetric).
  BondMatrix(const std::vector<std::vector<int>>& dense);

  // Sets m[a][b] and m[b][a]; 0 removes the pair.
  void set(int a, int b, int value);
  // m[a][b]; 0 for a pair that is not listed.
  int at(int a, int b) const;
  const Entries& entries(int a) const { return rows_[a]; }

  std::size_t size() const { return rows_.size(); }
  std::size_t columns() const { return static_cast<std::size_t>(columns_); }
  Row operator[](int row) const { return Row(*this, row); }
  iterator begin() const { return iterator(*this, 0); }
  iterator end() const { return iterator(*this, static_cast<int>(rows_.size())); }

  bool operator==(const BondMatrix& other) const { return columns_ == other.columns_ && rows_ == other.rows_; }
  bool operator!=(const BondMatrix& other) const { return !(*this == other); }

 private:
  void setOne(int a, int b, int value);

  int columns_ = 0;
  std::vector<Entries> rows_;
};
