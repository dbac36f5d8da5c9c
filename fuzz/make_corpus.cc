// Writes the starting corpus of the fuzz targets: small databases made with the
// test database builder, each with a script that takes a whole run down one
// road of the program.
//
//   build-fuzz/fuzz/korvel_fuzz_corpus fuzz/corpus
//
// Scripts of the run target: the data path is typed by the target itself;
// the byte after the base RIN picks the number of generations ('7': 6
// generations, '4': 3).
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "index/ancestor_index.h"
#include "support/paf_builder.h"

using namespace korvel;
using namespace korvel::test;

namespace {

std::string root;

void put(const std::string& name, const std::string& bytes) {
  std::ofstream out(root + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "cannot write %s/%s\n", root.c_str(), name.c_str());
}

// Ann Brown (5), her parents Robert Brown (4) and Ann Smith (3), Ann Smith's
// parents John Smith (1) and Mary Jones (2), John's parents (6, 7).
PafBuilder family() {
  PafBuilder db;
  const int john = db.person("Smith", "John", "William", 'M')
                       .born(date(1890, 1, 12), {"Dover", "", "Kent"})
                       .died(date(1950, 3, 3), {"Canterbury", "Kent"});
  const int mary = db.person("Jones", "Mary", "", 'F').born(date(1892, 0, 0, Qualifier::kAbout));
  const int m1 = db.marriage(john, mary).on(date(1912, 6, 5)).at({"Leeds", "", "England"});
  const int ann = db.person("Smith", "Ann", "", 'F').born(date(1914, 2, 1));
  db.parents(ann, m1);
  const int m2 = db.marriage(db.person("Brown", "Robert", "", 'M'), ann);
  db.parents(db.person("Brown", "Ann", "", 'F'), m2);
  const int m3 =
      db.marriage(db.person("Smith", "Henry", "", 'M'), db.person("unknown", "", "", 'F'));
  db.parents(john, m3);
  return db;
}

std::string index(std::initializer_list<std::pair<double, float>> entries) {
  std::string bytes;
  for (auto [number, rin] : entries) {
    uint8_t b[12];
    encodeIndexEntry(IndexEntry{number, rin}, b);
    bytes.append(reinterpret_cast<const char*>(b), 12);
  }
  return bytes;
}

std::string run(const std::string& script, const PafDatabase& db,
                const std::string* idx = nullptr) {
  std::string input = script + "@@@@" + db.individuals + "@@@@" + db.marriages + "@@@@" + db.names;
  if (idx != nullptr) input += "@@@@" + *idx;
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string top = argv[1];
  const PafDatabase fam = family().build();

  root = top + "/run";
  // Ahnentafel chart of Ann Brown to the disk and the printer; Quit, Erase.
  put("ahnentafel_both", run("5\r7ab\rqe", fam));
  // An index on disk used as it stands, the chart to the printer; Same Data
  // Base, Create, three generations.
  const std::string sound = index({{1, 5}, {2, 4}, {3, 3}, {6, 1}, {7, 2}, {12, 6}, {13, 7}});
  put("existing_index", run("eapsc\r4q", fam, &sound));
  // A damaged index: partial entry, out of order, NaN, 2^60.
  std::string damaged = index({{1, 5}, {3, 3}, {2, 4}, {1152921504606846976.0, 1}});
  damaged += std::string("\0\0\0\0\0\0\xf8\x7f\0\0\x80\x7f", 12) + "xyz";
  put("damaged_index", run("ed\rqk", fam, &damaged));
  // Descent-line chart: John Smith by RIN, Ann Brown by name, to the disk.
  put("descent_disk", run("5\r7d1\ry\rbrown\rann\ryd\rTitle\rqk", fam));
  // The same line to the printer and the disk, from an index on disk.
  put("descent_both", run("ed1\ry5\ryb\rA title\r qk", fam, &sound));
  // No line between the two: the end prompt, then Re-enter and Quit.
  put("descent_no_line", run("ed3\ry3\ryrq", fam, &sound));
  // A name that is not found, search again, then Quit.
  put("lookup_not_found", run("ed\rjones\rzed\rsq", fam, &sound));
  // An empty individuals file: the notice, Quit, Quit, Erase.
  put("empty_individuals", run("rqqe", PafDatabase{"", "", ""}));
  // A person who is his own father, and one with a negative parents'
  // marriage (the build fails for him: Retry, then Abort).
  PafBuilder loop;
  const int al = loop.person("Loop", "Al", "", 'M');
  loop.parents(al, loop.marriage(al, al));
  loop.person("Bad", "", "", 'M').parentsMarriage(-3);
  loop.highestRin(99999);
  put("own_ancestor", run("\r:a\x1b[Ad\rnq", loop.build()));
  put("negative_marriage", run("2\r7rra", loop.build()));

  root = top + "/names";
  put("family", "SMITH\n" + fam.names);
  put("root_key", "NAME\n" + fam.names);
  PafBuilder circle;
  circle.piece("B");
  circle.piece("C");
  const int d = circle.piece("D");
  circle.setLinks(d, circle.linkOf("B"), circle.linkOf("B"));
  put("circle", "E\n" + circle.build().names);

  root = top + "/export";
  put("family", fam.individuals + "@@@@" + fam.marriages + "@@@@" + fam.names);
  const PafDatabase loops = loop.build();
  put("damaged", loops.individuals + "@@@@" + loops.marriages + "@@@@" + circle.build().names);

  root = top + "/records";
  put("individual", fam.individuals.substr(92, 92));
  put("header", fam.individuals.substr(0, 92));
  put("marriage", fam.marriages.substr(28, 28));
  put("entry", index({{3, 40000}}));

  root = top + "/dates";
  put("examples", std::string("\x76\x20\xB2\x00\x76\x20\xB1\x00\x76\xD6\x7F\x00\x6D\x61\x82\x01"
                              "\x76\x20\x00\x00\x7C\x73\x16\x00\x7C\x80\x86\x00\x00\x00\x00\x00"
                              "\x00\x00\x86\x00",
                              36));
  put("month_out_of_table", std::string("\x76\x2F\xFF\xFF", 4));
  return 0;
}
