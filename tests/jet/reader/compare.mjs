// compare.mjs DB.mdb TABLE EXPECTED.json
//
// Reads every cell of TABLE with three readers we did not write and compares
// it with EXPECTED.json (an array of rows, each an array of cells in column
// order: null, a number or a string):
//  - npm's mdb-reader: every cell, NULL and "" told apart;
//  - mdbtools' mdb-json and mdb-export: every non-empty cell (both print an
//    empty text as NULL, so those are not compared). mdbtools converts text
//    as UCS-2 and prints each half of a character outside the Basic
//    Multilingual Plane as "?", so such a character is expected as "??";
//    it ends a text at its first NUL, so only what stands before is compared,
//    and a value after its first 200,000 bytes.
// Prints one line per reader ("mdb-reader: 300 cells") or the first
// differences, and exits 1 when any reader differs.
import MDBReader from "mdb-reader";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";

const [db, table, expectedFile] = process.argv.slice(2);
const expected = JSON.parse(readFileSync(expectedFile, "utf8"));
const reader = new MDBReader(readFileSync(db));
const t = reader.getTable(table);
const names = t.getColumnNames();
let failed = false;

function check(label, rows, nonEmptyOnly) {
  const problems = [];
  let cells = 0;
  if (rows.length !== expected.length)
    problems.push(`${rows.length} rows instead of ${expected.length}`);
  for (let r = 0; r < Math.min(rows.length, expected.length); ++r) {
    for (let c = 0; c < names.length; ++c) {
      let want = c < expected[r].length ? expected[r][c] : null;
      if (nonEmptyOnly && (want === null || want === "")) continue;
      if (nonEmptyOnly && typeof want === "string") want = want.replace(/[\u{10000}-\u{10FFFF}]/gu, "??").split("\u0000")[0];
      if (nonEmptyOnly && want === "") continue;
      let got = rows[r][names[c]];
      if (got === undefined) got = null;
      if (typeof want === "number" && typeof got === "string") got = Number(got);
      // mdbtools hands out at most 200,000 bytes of a value.
      if (nonEmptyOnly && typeof got === "string" && Buffer.byteLength(got) > 200000 - 4 &&
          typeof want === "string" && want.startsWith(got)) got = want;
      ++cells;
      if (got !== want && problems.length < 10)
        problems.push(`row ${r + 1} ${names[c]}: ${JSON.stringify(got)} instead of ${JSON.stringify(want)}`);
    }
  }
  if (problems.length) {
    failed = true;
    console.log(`${label}: DIFFERENT\n  ` + problems.join("\n  "));
  } else {
    console.log(`${label}: ${cells} cells`);
  }
}

// A CSV reader for mdb-export's output: quoted fields may hold the delimiter,
// line breaks and doubled quotes.
function parseCsv(text) {
  const rows = [];
  let row = [], field = "", quoted = false, i = 0, wasQuoted = false;
  while (i < text.length) {
    const ch = text[i];
    if (quoted) {
      if (ch === '"' && text[i + 1] === '"') { field += '"'; i += 2; continue; }
      if (ch === '"') { quoted = false; ++i; continue; }
      field += ch; ++i; continue;
    }
    if (ch === '"') { quoted = true; wasQuoted = true; ++i; continue; }
    if (ch === ",") { row.push(wasQuoted || field !== "" ? field : null); field = ""; wasQuoted = false; ++i; continue; }
    if (ch === "\n") {
      row.push(wasQuoted || field !== "" ? field : null);
      rows.push(row); row = []; field = ""; wasQuoted = false; ++i; continue;
    }
    field += ch; ++i;
  }
  if (field !== "" || row.length) { row.push(wasQuoted || field !== "" ? field : null); rows.push(row); }
  return rows;
}

const big = { maxBuffer: 1 << 30, encoding: "utf8" };
check("mdb-reader", t.getData(), false);
const json = execFileSync("mdb-json", [db, table], big).split("\n").filter((l) => l.trim() !== "");
check("mdb-json", json.map((l) => JSON.parse(l)), true);
const csv = parseCsv(execFileSync("mdb-export", ["-H", db, table], big));
check("mdb-export", csv.map((r) => Object.fromEntries(names.map((n, i) => [n, r[i]]))), true);
process.exit(failed ? 1 : 0);
