// Paper_Size_List: the lists built from the tables of paper_size_table.h with the names of a
// module's language.
#include "media_sizes.h"

#include "own_resources.h"

namespace {

// Turns the static paper tables into one list per media source and printer variant, then looks
// rows up in them. The constructor passes each table with its names to build_lists, which puts
// every row at the index the table gives it. paper_size_list serves a single shared set, built on
// its first call, and find_paper_size_row searches whichever list the caller got from it.
template <int Lists, size_t N>
void build_lists(std::vector<Paper_Size_Row> (&lists)[device_id_count], const Paper_Size_Entry<Lists> (&rows)[N],
                 std::span<const char16_t* const> names) {
  if (names.size() != N) return;
  for (int k = 0; k < Lists; ++k) {
    std::vector<Paper_Size_Row>& list = lists[k];
    for (size_t i = 0; i < N; ++i) {
      const Paper_Size_Entry<Lists>& row = rows[i];
      if (row.list_index[k] < 0) continue;
      if (list.size() <= static_cast<size_t>(row.list_index[k])) list.resize(row.list_index[k] + 1);
      // The row keeps a pointer to the name, not a copy, so the text table must outlive the lists.
      list[row.list_index[k]] = {names[i] ? names[i] : u"",
                                 row.paper_code, row.width, row.length, row.printable_width, row.printable_length, 0};
    }
  }
}

}  // namespace

Paper_Size_Lists::Paper_Size_Lists(HMODULE names) {
  auto table = [&](int source) { return text_table(names, paper_size_name_tables[source]); };
  build_lists(lists_[media_roll], roll_rows, table(media_roll));
  build_lists(lists_[media_roll_saving], roll_saving_rows, table(media_roll_saving));
  build_lists(lists_[media_borderless_roll], borderless_roll_rows, table(media_borderless_roll));
  build_lists(lists_[media_manual_feed], manual_feed_rows, table(media_manual_feed));
}

std::span<const Paper_Size_Row> Paper_Size_Lists::list(int device_id, int media_source) const {
  if (device_id < 0 || device_id >= device_id_count || media_source < 0 || media_source >= media_source_count)
    return {};
  // Device_ID 2 reads list 2 for the roll but list 1 for roll saving.
  return lists_[media_source][list_of_device[device_id][media_source]];
}

std::span<const Paper_Size_Row> paper_size_list(int device_id, int media_source) {
  static const Paper_Size_Lists own(own_module());
  return own.list(device_id, media_source);
}

int find_paper_size_row(std::span<const Paper_Size_Row> list, std::u16string_view media_size_name) {
  std::u16string_view name = media_size_name.starts_with(user_defined_prefix) ? user_defined_name : media_size_name;
  int found = -1;
  // The scan does not stop at a match, so a later row overrides an earlier one.
  for (size_t i = 0; i < list.size(); ++i)
    if (name.starts_with(list[i].name)) found = static_cast<int>(i);
  return found;
}

// The view makes this a comparison of text rather than of pointers.
bool is_user_defined(const Paper_Size_Row& row) { return std::u16string_view(row.name) == user_defined_name; }
