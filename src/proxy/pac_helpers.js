// The helper functions every PAC script may call, run before the script itself in the PAC engine
// (no browser around it). dnsResolve and myIpAddress are native and defined first.
/* global dnsResolve */
/* exported isPlainHostName, dnsDomainIs, localHostOrDomainIs, isResolvable, isInNet,
   dnsDomainLevels, shExpMatch, weekdayRange, dateRange, timeRange, alert */
function isPlainHostName(host) {
  return String(host).indexOf(".") < 0;
}
function dnsDomainIs(host, domain) {
  host = String(host);
  domain = String(domain);
  return host.length >= domain.length && host.substring(host.length - domain.length) === domain;
}
function localHostOrDomainIs(host, hostdom) {
  host = String(host);
  hostdom = String(hostdom);
  if (host === hostdom) return true;
  return host.indexOf(".") < 0 && hostdom.lastIndexOf(host + ".", 0) === 0;
}
function isResolvable(host) {
  return dnsResolve(host) !== null;
}
function __ipv4Number(text) {
  var m = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(String(text));
  if (!m) return null;
  var n = 0;
  for (var i = 1; i <= 4; i++) {
    var part = Number(m[i]);
    if (part > 255) return null;
    n = n * 256 + part;
  }
  return n;
}
function isInNet(host, pattern, mask) {
  var address = __ipv4Number(host);
  if (address === null) {
    var resolved = dnsResolve(host);
    if (resolved === null) return false;
    address = __ipv4Number(resolved);
    if (address === null) return false;
  }
  var p = __ipv4Number(pattern),
    m = __ipv4Number(mask);
  if (p === null || m === null) return false;
  return (address & m) >>> 0 === (p & m) >>> 0;
}
function dnsDomainLevels(host) {
  return String(host).split(".").length - 1;
}
function shExpMatch(text, pattern) {
  var source = String(pattern)
    .replace(/[.+^${}()|[\]\\]/g, "\\$&")
    .replace(/\*/g, ".*")
    .replace(/\?/g, ".");
  return new RegExp("^" + source + "$").test(String(text));
}
var __days = ["SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"];
var __months = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"];
// Splits off a trailing "GMT" argument: [arguments without it, whether it was there].
function __timeArgs(args) {
  var list = Array.prototype.slice.call(args);
  var gmt = list.length > 0 && list[list.length - 1] === "GMT";
  if (gmt) list.pop();
  return [list, gmt];
}
// true when now lies between start and end (inclusive); a start after the end wraps around.
function __inRange(now, start, end) {
  return start <= end ? start <= now && now <= end : now >= start || now <= end;
}
function weekdayRange() {
  var parsed = __timeArgs(arguments),
    list = parsed[0];
  var now = new Date();
  var today = parsed[1] ? now.getUTCDay() : now.getDay();
  var first = __days.indexOf(String(list[0]));
  if (first < 0) return false;
  if (list.length < 2) return today === first;
  var last = __days.indexOf(String(list[1]));
  if (last < 0) return false;
  return __inRange(today, first, last);
}
function dateRange() {
  var parsed = __timeArgs(arguments),
    list = parsed[0],
    gmt = parsed[1];
  var now = new Date();
  var current = {
    day: gmt ? now.getUTCDate() : now.getDate(),
    month: gmt ? now.getUTCMonth() : now.getMonth(),
    year: gmt ? now.getUTCFullYear() : now.getFullYear(),
  };
  // Each argument is a day (1..31), a month name or a year (above 31).
  var fields = [];
  for (var i = 0; i < list.length; i++) {
    var value = list[i];
    var month = __months.indexOf(String(value));
    if (month >= 0) fields.push(["month", month]);
    else if (typeof value === "number" && value >= 1 && value <= 31) fields.push(["day", value]);
    else if (typeof value === "number" && value > 31) fields.push(["year", value]);
    else return false;
  }
  function key(part) {
    var k = 0,
      weights = { year: 10000, month: 100, day: 1 };
    for (var j = 0; j < part.length; j++) k += weights[part[j][0]] * part[j][1];
    return k;
  }
  function currentKey(part) {
    var k = 0,
      weights = { year: 10000, month: 100, day: 1 };
    for (var j = 0; j < part.length; j++) k += weights[part[j][0]] * current[part[j][0]];
    return k;
  }
  if (fields.length === 0) return false;
  if (fields.length === 1 || fields.length === 3) return key(fields) === currentKey(fields);
  if (fields.length % 2 !== 0) return false;
  var start = fields.slice(0, fields.length / 2),
    end = fields.slice(fields.length / 2);
  for (var k = 0; k < start.length; k++) {
    if (start[k][0] !== end[k][0]) return false;
  }
  return __inRange(currentKey(start), key(start), key(end));
}
function timeRange() {
  var parsed = __timeArgs(arguments),
    list = parsed[0];
  var now = new Date();
  var h = parsed[1] ? now.getUTCHours() : now.getHours();
  var m = parsed[1] ? now.getUTCMinutes() : now.getMinutes();
  var s = parsed[1] ? now.getUTCSeconds() : now.getSeconds();
  for (var i = 0; i < list.length; i++) {
    if (typeof list[i] !== "number") return false;
  }
  switch (list.length) {
    case 1:
      return h === list[0];
    case 2:
      return __inRange(h, list[0], list[1]);
    case 4:
      return __inRange(h * 60 + m, list[0] * 60 + list[1], list[2] * 60 + list[3]);
    case 6:
      return __inRange(
        h * 3600 + m * 60 + s,
        list[0] * 3600 + list[1] * 60 + list[2],
        list[3] * 3600 + list[4] * 60 + list[5],
      );
    default:
      return false;
  }
}
function alert() {}
