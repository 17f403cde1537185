/*
 * Builds a new PDF as a list of objects from chosen source pages, then writes it to a replacement
 * for the output file. assemble loads each distinct path once and has copy_source convert what its
 * placed pages reach; it then puts the pages in order, copies repeated ones, turns them and adds
 * the page tree and catalog. write_pages writes the result while the sources are still loaded, and
 * export_pages commits it. All steps share the object list of NewDocument, where an id is a
 * position, so ids are taken before references to them are rewritten.
 */
#include "pdf/export_pages.hpp"

#include <exception>
#include <map>
#include <set>
#include <unordered_map>

#include "log/log.hpp"
#include "pdf/clear_hidden_attribute.hpp"
#include "pdf/object_conversion.hpp"
#include "pdf/page_inheritance.hpp"
#include "pdf/page_tree_check.hpp"
#include "pdf/pdf_loader.hpp"
#include "pdf/pdf_writer.hpp"
#include "pdf/remap_references.hpp"

namespace mervane::pdf {
namespace {

// assemble must take its first two ids for these, before any source object gets one; copied pages
// already name kPageTreeId as their /Parent.
constexpr ObjectId kCatalogId{1, 0};
constexpr ObjectId kPageTreeId{2, 0};

// Page number (from 1) to the new id of that page, for one source file.
using PageMap = std::map<std::uint32_t, ObjectId>;

struct Assembly {
  NewDocument document;
  // Sources stay loaded until the file is written: stream bytes are read from them then. Their
  // files share a few descriptors.
  std::vector<LoadedDocument> sources;
};

// Appends an empty slot and returns its position counted from 1: with two slots taken, the next id
// is 3 0.
ObjectId take_id(NewDocument& document) {
  document.objects.emplace_back();
  return ObjectId{static_cast<std::uint32_t>(document.objects.size()), 0};
}

// Fills an empty slot on first use. Do not hold the reference across take_id, which appends to the
// same list and may move its elements. The id must come from take_id, as number 0 would wrap the
// index.
Object& slot(NewDocument& document, ObjectId id) {
  auto& object = document.objects[id.number - 1];
  if (!object) object.emplace();
  return *object;
}

// `type` needs its leading slash, as qpdf returns names with it. A missing /Type gives false.
bool has_type(QPDFObjectHandle object, const char* type) {
  if (!object.isDictionary() && !object.isStream()) return false;
  QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
  QPDFObjectHandle value = dict.getKey("/Type");
  return value.isName() && value.getName() == type;
}

// Page-tree nodes above the leaves, found by walking /Kids from the catalog.
void collect_tree_nodes(QPDFObjectHandle node, const std::set<QPDFObjGen>& pages,
                        std::set<QPDFObjGen>& nodes) {
  // Leaves are left to copy_source, which excludes them only when they are not placed.
  if (!node.isIndirect() || pages.contains(node.getObjGen()) || !node.isDictionary()) return;
  // A node seen before ends the walk, so a cycle in /Kids cannot recurse forever.
  if (!nodes.insert(node.getObjGen()).second) return;
  QPDFObjectHandle kids = node.getKey("/Kids");
  if (!kids.isArray()) return;
  for (auto kid : kids.getArrayAsVector()) collect_tree_nodes(kid, pages, nodes);
}

// The objects of one source that the placed pages reach. Pages that are not placed, the catalog and
// the page-tree nodes, cross-reference and object streams, linearization dictionaries and missing
// objects are never written, and references to them are not followed.
class Reachability {
 public:
  Reachability(std::set<QPDFObjGen> never_written) : excluded_(std::move(never_written)) {}

  // Takes an inherited attribute, which the walk from the page misses because it skips /Parent. An
  // indirect value is itself an object to write; a direct one only leads to others.
  void add_root(QPDFObjectHandle object) {
    if (object.isIndirect()) {
      consider(object);
    } else {
      walk(object, nullptr);
    }
    drain();
  }
  // A page that an earlier page's link already reached is queued again; the second walk adds
  // nothing, since consider skips ids it has seen.
  void add_page(QPDFObjectHandle page) {
    written_.insert(page.getObjGen());
    pending_.push_back(page);
    drain();
  }
  bool writes(QPDFObjGen og) const { return written_.contains(og); }
  const std::set<QPDFObjGen>& written() const { return written_; }

 private:
  // Files an id under written_ or excluded_ at first sight, so later references to it return at
  // once and reference cycles end.
  void consider(QPDFObjectHandle reference) {
    const QPDFObjGen og = reference.getObjGen();
    if (written_.contains(og) || excluded_.contains(og)) return;
    if (reference.isNull() || has_type(reference, "/Catalog") || has_type(reference, "/Pages") ||
        has_type(reference, "/XRef") || has_type(reference, "/ObjStm") ||
        (reference.isDictionary() && reference.hasKey("/Linearized"))) {
      excluded_.insert(og);
      return;
    }
    written_.insert(og);
    pending_.push_back(reference);
  }

  // `skip` names a key whose value is not followed: a page's old /Parent (replaced by the new
  // tree) and a stream's /Length (written directly).
  void walk(QPDFObjectHandle object, const char* skip) {
    if (object.isArray()) {
      for (auto element : object.getArrayAsVector()) visit_value(element);
    } else if (object.isDictionary()) {
      for (auto [key, value] : object.ditems()) {
        if (skip == nullptr || key != skip) visit_value(value);
      }
    } else if (object.isStream()) {
      walk(object.getDict(), "/Length");
    }
  }
  // Only direct values recurse. Indirect ones wait in pending_, so a long chain of objects linked
  // to each other does not deepen the call stack.
  void visit_value(QPDFObjectHandle value) {
    if (value.isIndirect()) {
      consider(value);
    } else {
      walk(value, nullptr);
    }
  }
  void drain() {
    while (!pending_.empty()) {
      QPDFObjectHandle next = pending_.back();
      pending_.pop_back();
      // Only a page loses its /Parent. In other objects, such as form fields, that key leads to
      // something that must be written too.
      walk(next, has_type(next, "/Page") ? "/Parent" : nullptr);
    }
  }

  std::set<QPDFObjGen> excluded_;
  std::set<QPDFObjGen> written_;
  // Objects in written_ whose contents are still to be walked; empty again when add_root or
  // add_page returns.
  std::vector<QPDFObjectHandle> pending_;
};

// Copies what the pages of `path` chosen in `sources` need into `document`; returns the page map.
std::expected<PageMap, std::string> copy_source(const std::string& path, QPDF& pdf,
                                                const std::vector<config::PageSource>& sources,
                                                NewDocument& document) {
  if (auto tree = check_page_tree(pdf); !tree) {
    return std::unexpected("PDFの読み込みに失敗しました: " + tree.error());
  }
  const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();

  std::set<std::uint32_t> placed;
  // page_index counts from 0 and page numbers from 1, so index 4 is page 5. An index past the last
  // page is passed over here; assemble reports it when the page map has no entry.
  for (const auto& source : sources) {
    if (source.file_path == path && source.page_index < pages.size()) {
      placed.insert(static_cast<std::uint32_t>(source.page_index + 1));
    }
  }

  std::set<QPDFObjGen> page_ids;
  for (const auto& page : pages) page_ids.insert(page.getObjGen());
  std::set<QPDFObjGen> never_written;
  QPDFObjectHandle catalog = pdf.getRoot();
  never_written.insert(catalog.getObjGen());
  collect_tree_nodes(catalog.getKey("/Pages"), page_ids, never_written);
  // A link to a page left out must not pull that page in. With page 2 of 3 placed, pages 1 and 3
  // are excluded and references to them become null.
  for (std::uint32_t number = 1; number <= pages.size(); ++number) {
    if (!placed.contains(number)) never_written.insert(pages[number - 1].getObjGen());
  }

  // Collected for every page, so that a broken tree is reported whichever pages were chosen.
  std::map<QPDFObjGen, std::vector<std::pair<std::string, QPDFObjectHandle>>> inherited;
  for (const auto& page : pages) {
    auto attributes = inherited_attributes(page);
    if (!attributes.empty()) inherited.emplace(page.getObjGen(), std::move(attributes));
  }

  Reachability reach(std::move(never_written));
  for (std::uint32_t number : placed) {
    QPDFObjectHandle page = pages[number - 1];
    // add_page does not look at types as consider does, so a page that calls itself a catalog or
    // tree node is refused here.
    if (has_type(page, "/Catalog") || has_type(page, "/Pages")) {
      return std::unexpected("ID再マッピングに失敗: " + to_string(source_id(page.getObjGen())));
    }
    reach.add_page(page);
    if (auto it = inherited.find(page.getObjGen()); it != inherited.end()) {
      for (const auto& [key, value] : it->second) reach.add_root(value);
    }
  }

  // Ids follow the source's order, so the new file keeps the source's layout.
  IdMap ids;
  // All ids are handed out before any object is converted, so references forward and in cycles can
  // be resolved. If the first source writes objects 5, 9 and 12, they become 3, 4 and 5, and the
  // next source starts at 6.
  for (const QPDFObjGen& og : reach.written()) ids.emplace(source_id(og), take_id(document));

  PageMap page_map;
  for (std::uint32_t number : placed) {
    page_map.emplace(number, ids.at(source_id(pages[number - 1].getObjGen())));
  }

  // `keep` and `ids` rest on the same set, so a reference that survives conversion has a new id.
  auto keep = [&reach](QPDFObjGen og) { return reach.writes(og); };
  for (const QPDFObjGen& og : reach.written()) {
    QPDFObjectHandle handle = pdf.getObject(og);
    Object object = to_object(handle, keep);
    remap_references(object, ids);
    if (auto* dict = object.get<Dictionary>(); dict && dict->has_name("Type", "Page")) {
      // The tree nodes that held these values are not written, so each page receives them itself.
      if (auto it = inherited.find(og); it != inherited.end()) {
        for (const auto& [key, value] : it->second) {
          // An indirect value stays a reference, so pages that inherited one resource dictionary
          // go on sharing it.
          Object copy = to_value(value, keep);
          remap_references(copy, ids);
          dict->set(key, std::move(copy));
        }
      }
      // Set after remap_references, because this is already a new id; remapping would take it for
      // the source's object 2 0.
      dict->set("Parent", kPageTreeId);
    }
    slot(document, ids.at(source_id(og))) = std::move(object);
  }
  return page_map;
}

std::expected<LoadedDocument, std::string> load_source(const std::string& path,
                                                       const CacheMap& cache,
                                                       const std::shared_ptr<FilePool>& pool) {
  // The key is the exact path string; the same file under another spelling is loaded from disk.
  if (auto cached = cache.find(path); cached != cache.end()) {
    return load_cached_document(path, cached->second);
  }
  return load_document(path, pool);
}

// getWarnings also clears qpdf's list, so a second call after writing logs only what came up
// since.
void drain_warnings(QPDF& pdf) {
  for (const auto& warning : pdf.getWarnings()) log::debug("app_lib::pdf", warning.what());
}

// Adds to the page's own /Rotate, which counts as 0 when missing. A rotation of 0 leaves the entry
// exactly as it came.
void turn(Object& page, std::int32_t rotation) {
  auto* dict = page.get<Dictionary>();
  if (dict == nullptr || rotation == 0) return;
  const Object* present = dict->find("Rotate");
  const std::int64_t* existing = present ? present->get<std::int64_t>() : nullptr;
  // Wrapping 32-bit sum, then into 0..359.
  const auto sum = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(existing ? static_cast<std::int32_t>(*existing) : 0) +
      static_cast<std::uint32_t>(rotation));
  // The remainder keeps the sum's sign: 270 + 180 gives 90 directly, while 0 - 90 gives -90 and
  // becomes 270 below.
  std::int32_t r = sum % 360;
  if (r < 0) r += 360;
  dict->set("Rotate", static_cast<std::int64_t>(r));
}

// The first loop loads and copies the files, the second places their pages in list order. The
// first failure abandons the whole assembly.
std::expected<Assembly, std::string> assemble(const std::vector<config::PageSource>& sources,
                                              const CacheMap& cache) {
  Assembly assembly;
  NewDocument& document = assembly.document;
  const auto pool = std::make_shared<FilePool>();
  take_id(document);  // the catalog
  take_id(document);  // the page-tree root
  document.root = kCatalogId;

  std::unordered_map<std::string, PageMap> page_maps;
  for (const auto& source : sources) {
    // One copy_source call looks through the whole list for its path, so later entries of the same
    // file need no work here.
    if (page_maps.contains(source.file_path)) continue;
    auto loaded = load_source(source.file_path, cache, pool);
    if (!loaded) return std::unexpected(loaded.error());
    std::expected<PageMap, std::string> page_map;
    // qpdf resolves objects as they are reached and reports damage by throwing, so an exception
    // can come from anywhere in the copy.
    try {
      page_map = copy_source(source.file_path, *loaded->pdf, sources, document);
    } catch (const std::exception& error) {
      return std::unexpected("PDFの読み込みに失敗しました: " + std::string(error.what()));
    }
    // Logged before the result is checked, so the warnings also appear when copy_source returns an
    // error.
    drain_warnings(*loaded->pdf);
    if (!page_map) return std::unexpected(page_map.error());
    page_maps.emplace(source.file_path, std::move(*page_map));
    assembly.sources.push_back(std::move(*loaded));
  }

  Array kids;
  std::set<ObjectId> used;
  // Held back for repeated pages: an unturned page placed with 90 and again with 180 ends at 90
  // and 180, where turning at once would give the second 270.
  std::vector<std::pair<ObjectId, std::int32_t>> turns;
  for (const auto& source : sources) {
    auto map = page_maps.find(source.file_path);
    if (map == page_maps.end()) {
      return std::unexpected("ファイルのページマップが見つかりません: " + source.file_path);
    }
    const std::uint64_t number = source.page_index + 1;
    // Guards the cast: index 4294967296 has number 4294967297, which would be cut to 1 and place
    // the first page.
    auto page = source.page_index >= UINT32_MAX
                    ? map->second.end()
                    : map->second.find(static_cast<std::uint32_t>(number));
    if (page == map->second.end()) {
      // The last index's number does not fit in 64 bits.
      const std::string number_text =
          source.page_index == UINT64_MAX ? "18446744073709551616" : std::to_string(number);
      return std::unexpected("ページ " + number_text + " が見つかりません (" + source.file_path +
                             ")");
    }
    ObjectId id = page->second;
    // A repeated page needs an object of its own to carry its own rotation. Only the page object
    // is copied; the contents and resources it refers to stay shared.
    if (!used.insert(id).second) {
      // Turns are applied only after every placement, so this copies the page as it came.
      Object copy = slot(document, id);
      id = take_id(document);
      slot(document, id) = std::move(copy);
    }
    kids.push_back(id);
    turns.emplace_back(id, source.rotation);
  }
  for (const auto& [id, rotation] : turns) turn(slot(document, id), rotation);

  Dictionary tree;
  // Read before `kids` is moved away. The tree has one level, so /Count is the length of /Kids.
  const auto count = static_cast<std::int64_t>(kids.size());
  tree.set("Type", make_name("Pages"));
  tree.set("Kids", std::move(kids));
  tree.set("Count", count);
  slot(document, kPageTreeId) = std::move(tree);

  // Entries of the sources' catalogs, such as outlines, are not carried over.
  Dictionary catalog;
  catalog.set("Type", make_name("Catalog"));
  catalog.set("Pages", kPageTreeId);
  slot(document, kCatalogId) = std::move(catalog);
  return assembly;
}

}  // namespace

std::expected<platform::FileReplacement, WritePagesError> write_pages(
    const std::vector<config::PageSource>& sources, const std::string& output_path,
    const CacheMap& cache, const platform::ReplaceOptions& options) {
  if (sources.empty()) return std::unexpected("ページソースが空です");
  // Assembled before the replacement begins, so a source that cannot be read fails before any
  // temporary file is made.
  auto assembly = assemble(sources, cache);
  if (!assembly) return std::unexpected(assembly.error());

  auto replacement = platform::FileReplacement::begin(output_path, options);
  if (!replacement) return std::unexpected(replacement.error());
  auto written = write_document(assembly->document, replacement->fd());
  // Writing reads the stream bytes and can raise new warnings; they are logged even when it
  // failed.
  for (auto& source : assembly->sources) drain_warnings(*source.pdf);
  if (!written) return std::unexpected("PDF保存失敗: " + written.error());
  // A full disk may show only when the file is flushed.
  if (auto finished = replacement->finish_writing(); !finished) {
    return std::unexpected("PDF保存失敗: " + finished.error().text());
  }
  return std::move(*replacement);
}

std::expected<void, std::string> export_pages(const std::vector<config::PageSource>& sources,
                                              const std::string& output_path,
                                              const CacheMap& cache) {
  auto written = write_pages(sources, output_path, cache, {});
  // An assembly or writing error is already the user's text; a platform error still needs its
  // prefix.
  if (!written) {
    if (const auto* text = std::get_if<std::string>(&written.error())) {
      return std::unexpected(*text);
    }
    return std::unexpected("PDF保存失敗: " + std::get<platform::FileError>(written.error()).text());
  }
  if (auto committed = written->commit(); !committed) {
    return std::unexpected("PDF保存失敗: " + committed.error().text());
  }
  // Comes after the commit, when the new file stands under the output's name.
  clear_hidden_attribute(output_path);
  return {};
}

}  // namespace mervane::pdf
