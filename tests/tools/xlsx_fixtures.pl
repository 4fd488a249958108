#!/usr/bin/perl
# Writes the .xlsx fixtures of the reader's tests with Excel::Writer::XLSX, an
# independent writer: shared strings, a text with formatting runs, formulas
# with their results, dates and times, a truth value, number formats that
# are and are not dates, an empty row and a cell far from the others.
#   perl xlsx_fixtures.pl DIR
use strict;
use warnings;
use utf8;
use Excel::Writer::XLSX;

my $dir = shift @ARGV or die "usage: xlsx_fixtures.pl DIR\n";
my $wb = Excel::Writer::XLSX->new("$dir/perl.xlsx") or die "cannot create $dir/perl.xlsx: $!\n";
my $ws = $wb->add_worksheet('词表');
$wb->add_worksheet('second')->write_string(0, 0, 'not read');
my $bold = $wb->add_format(bold => 1, color => 'red');
my $date = $wb->add_format(num_format => 'yyyy-mm-dd');
my $cjkDate = $wb->add_format(num_format => 'yyyy"年"m"月"d"日"');
my $time = $wb->add_format(num_format => 'hh:mm:ss');
my $dateTime = $wb->add_format(num_format => 'yyyy-mm-dd hh:mm');
my $decimal = $wb->add_format(num_format => '0.00');
my $days = $wb->add_format(num_format => '0.0"d"');
my $red = $wb->add_format(num_format => '[Red]0.00');

$ws->write_string(0, $_, (qw(编号 汉语 记音 备注))[$_]) for 0 .. 3;
$ws->write_number(1, 0, 1);
$ws->write_string(1, 1, '水');
$ws->write_rich_string(1, 2, $bold, 'ʂuei214', '；ʂui214（文）');
$ws->write_string(1, 3, "口语\n常用");
$ws->write_formula(2, 0, '=A2+1', undef, 2);
$ws->write_string(2, 1, "\x{20000}\x{2A6D6}");
$ws->write_string(2, 2, 'tsɿ̃0');
# row 4 stays empty
$ws->write_string(4, 0, '12a');
$ws->write_string(4, 1, '天');
$ws->write_date_time(4, 2, '2024-01-05T', $date);
$ws->write_boolean(4, 3, 1);
$ws->write_date_time(4, 4, 'T13:30:00', $time);
$ws->write_number(5, 0, 13);
$ws->write_string(5, 1, '日');
$ws->write_formula(5, 2, '="ka"&"55"', undef, 'ka55');
$ws->write_number(5, 3, 1234.5, $decimal);
$ws->write_date_time(5, 4, '2024-01-05T13:30', $dateTime);
$ws->write_number(1, 6, 5, $days);
$ws->write_number(2, 6, 45296, $cjkDate);
$ws->write_number(3, 6, -3.25, $red);
$ws->write_string(7, 5, 'far');
$wb->close() or die "cannot write $dir/perl.xlsx: $!\n";
