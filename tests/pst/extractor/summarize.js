#!/usr/bin/env node
// Reads a PST with pst-extractor (a port of java-libpst, written against Outlook's own files) and prints
// one line per message in the form of summarize_export.py: folder, subject, body, recipient addresses,
// attachments (name:size:crc32), embedded subjects. The folder path starts below the root folder, as
// pffexport's does. Anything the reader complains about, and a folder whose message count differs
// from its contents table, is printed as an "error:" line and makes the exit status 1.
'use strict';

const { PSTFile } = require('pst-extractor');

const errors = [];
// pst-extractor reports a message it cannot load on the console and goes on without it.
for (const name of ['log', 'error', 'warn']) {
  console[name] = (...args) => errors.push(args.map(String).join(' ').replace(/\s+/g, ' '));
}

const kCrcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  // An index, not for..of, whose iterator costs more than the table step: 0.33 s instead of 0.56 s for 20 MB.
  for (let i = 0; i < bytes.length; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ((c ^ 0xffffffff) >>> 0).toString(16).padStart(8, '0');
}

function readAll(stream) {
  if (!stream) return Buffer.alloc(0);
  const out = Buffer.alloc(stream.length.toNumber());
  if (out.length) stream.readCompletely(out);
  return out;
}

// pst-extractor 1.12.0 reads a message's whole recipient or attachment table again for every row it is asked
// for (twice for a recipient): 300 recipients or 400 attachments took 40 s of processor time. The file does
// not change while it is read, so the rows of the table's first reading stand for the later calls, and each
// row is still read once, by the reader's own code.
function rowsReadOnce(table) {
  if (!table) return;
  const read = table.getItems;
  let rows = null;
  table.getItems = function (...args) {
    if (args.length) return read.apply(this, args);
    return rows || (rows = read.call(this));
  };
}

// A message's attachments, each taken once.
function attachmentsOf(message) {
  const count = message.numberOfAttachments;
  rowsReadOnce(message.attachmentTable);
  const out = [];
  for (let i = 0; i < count; ++i) out.push(message.getAttachment(i));
  return out;
}

// The subjects of the embedded messages, nested ones too. pst-extractor 1.12.0 opens an embedded message
// only for an attachment that is a node of its own, which none is (in Outlook's files neither): such a
// message stands as "(embedded message)".
function embeddedSubjects(attachments, out) {
  for (const attachment of attachments) {
    if (attachment.attachMethod !== 5) continue;
    const inner = attachment.embeddedPSTMessage;
    if (inner) {
      out.push(inner.subject);
      embeddedSubjects(attachmentsOf(inner), out);
    } else {
      out.push('(embedded message)');
    }
  }
  return out;
}

function describe(folder, message) {
  const recipients = [];
  const recipientCount = message.numberOfRecipients;
  rowsReadOnce(message.recipientTable);
  for (let i = 0; i < recipientCount; ++i) {
    const r = message.getRecipient(i);
    recipients.push(r.smtpAddress || r.emailAddress);
  }
  const all = attachmentsOf(message);
  const attachments = [];
  for (const a of all) {
    if (a.attachMethod === 5) continue;
    const data = readAll(a.fileInputStream);
    attachments.push(`${a.longFilename || a.filename}:${data.length}:${crc32(data)}`);
  }
  // One line a message: line breaks in the body are written as the two characters \n.
  const body = message.body.trim().replace(/\r\n|\r|\n/g, '\\n');
  return [folder, message.subject, body, recipients.sort().join(','), attachments.sort().join(';'),
    embeddedSubjects(all, []).sort().join(';')].join('\t');
}

function walk(folder, path, lines) {
  let count = 0;
  for (let message = folder.getNextChild(); message; message = folder.getNextChild()) {
    lines.push(describe(path, message));
    ++count;
  }
  if (count !== folder.contentCount)
    errors.push(`folder "${path}": ${count} messages read, ${folder.contentCount} counted`);
  if (folder.hasSubfolders)
    for (const child of folder.getSubFolders()) walk(child, path ? `${path}/${child.displayName}` : child.displayName, lines);
}

const lines = [];
try {
  const file = new PSTFile(process.argv[2]);
  walk(file.getRootFolder(), '', lines);
  file.close();
} catch (err) {
  errors.push(String(err && err.stack ? err.stack : err).split('\n').slice(0, 3).join(' '));
}
const output = lines.sort().concat(errors.map((e) => `error: ${e}`));
process.stdout.write(output.map((l) => l + '\n').join(''));
process.exitCode = errors.length ? 1 : 0;
