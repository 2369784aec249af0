-- A register's ranges go up in parts like its starred accounts.
--
-- One call took at most 10,000 ranges, and so did a whole upload: a
-- register whose accounts lie every other serial has one run per account,
-- so every such register above 10,000 accounts was refused, and splitting
-- the workbook by hand could not help, since a later file of the same
-- register replaces the earlier one's ranges. A part now carries ranges as
-- well (at most 10,000 a call, p_ranges): they wait in
-- private.register_part_ranges under the upload and are not live; the last
-- call checks the upload's ranges together (a register's runs do not
-- overlap, a register is all runs or all strays) and makes them the
-- branch's, in one statement. An upload takes at most 100,000 ranges in
-- all, twice what one register can hold (100,000 serials, so at most
-- 50,000 runs); the last call of 100,000 stores them in 2.5 s, far inside
-- the statement limit also when it replaces as many.

create table private.register_part_ranges (
  upload_id   text    not null,
  created_by  uuid    not null,
  branch_id   text    not null,
  overruns    integer not null,
  prefix      text    not null,
  from_serial bigint  not null,
  to_serial   bigint  not null,
  stray       integer not null
);
create index register_part_ranges_upload on private.register_part_ranges (upload_id, created_by, branch_id, overruns);
alter table private.register_part_ranges enable row level security;

alter table private.register_parts add column ranges integer not null default 0;

-- The ranges of a call into pg_temp.upload_ranges, checked one by one (22023).
create function private.take_ranges(list jsonb) returns integer
language plpgsql volatile security definer set search_path = '' as $$
declare
  n integer;
begin
  if list is null or jsonb_typeof(list) <> 'array' then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  if jsonb_array_length(list) > 10000 then
    raise exception using errcode = '22023',
      message = 'مديات الأرقام المتتابعة في الطلب الواحد أكثر من 10,000 — حدِّث البرنامج ليرفعها على دفعات';
  end if;
  create temporary table if not exists pg_temp.upload_ranges (prefix text, from_serial bigint, to_serial bigint, stray integer) on commit drop;
  truncate pg_temp.upload_ranges;
  begin
    insert into pg_temp.upload_ranges
    select r->>'prefix', (r->>'from')::bigint, (r->>'to')::bigint,
           case when (r->'stray') = 'true'::jsonb or (r->'stray') = '1'::jsonb then 1 else 0 end
    from jsonb_array_elements(list) r;
  exception when others then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end;
  if exists (select 1 from pg_temp.upload_ranges
             where prefix is null or prefix !~ '^[0-9]{6}$' or from_serial is null or to_serial is null
                or from_serial < 0 or to_serial > 99999 or from_serial > to_serial) then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  select count(*) into n from pg_temp.upload_ranges;
  return n;
end $$;

create function private.refuse_too_many_ranges() returns void
language plpgsql immutable set search_path = '' as $$
begin
  raise exception using errcode = '22023',
    message = 'مديات الأرقام المتتابعة في الملف أكثر من 100,000 — قسّم الملف حسب السجل وارفع كل قسم وحده';
end $$;

revoke execute on function private.take_ranges(jsonb) from public;
revoke execute on function private.refuse_too_many_ranges() from public;

drop function public.upload_register_part(text, text, integer, jsonb);

create function public.upload_register_part(p_upload text, p_branch text, p_overruns integer,
                                            p_starred jsonb default '[]'::jsonb, p_ranges jsonb default null)
returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  starred text[];
  key text;
  held private.register_parts;
  up private.uploads;
  reserved integer;
  ranges integer := 0;
begin
  perform private.require_role(array['sysadmin']);
  if p_upload is null then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  perform private.check_upload_args(p_upload, p_branch, '', p_starred, 100000,
    'الحسابات المعلَّمة في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  if p_ranges is not null and (jsonb_typeof(p_ranges) <> 'array' or jsonb_array_length(p_ranges) > 10000) then
    perform private.take_ranges(p_ranges); -- refuses with its text
  end if;
  perform private.lock_branch_uploads(p_branch);
  starred := private.json_texts(p_starred);
  key := private.list_digest(starred);
  if p_ranges is not null and jsonb_array_length(p_ranges) > 0 then
    key := md5(key || ':' || p_ranges::text);
  end if;
  select * into held from private.register_parts p
   where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov
     and p.digest = key;
  if found then
    return jsonb_build_object('starred', held.starred, 'reserved_new', held.reserved)
        || case when held.ranges > 0 then jsonb_build_object('ranges', held.ranges) else '{}'::jsonb end;
  end if;
  up := private.upload_began(p_upload, p_branch, 'register', ov);
  if up.summary is not null then
    perform private.refuse_ended_upload();
  end if;
  if p_ranges is not null and jsonb_array_length(p_ranges) > 0 then
    ranges := private.take_ranges(p_ranges);
    if ranges + (select count(*) from private.register_part_ranges s
                  where s.upload_id = p_upload and s.created_by = auth.uid() and s.branch_id = p_branch
                    and s.overruns = ov) > 100000 then
      perform private.refuse_too_many_ranges();
    end if;
    insert into private.register_part_ranges (upload_id, created_by, branch_id, overruns, prefix, from_serial,
                                              to_serial, stray)
    select p_upload, auth.uid(), p_branch, ov, u.prefix, u.from_serial, u.to_serial, u.stray
    from pg_temp.upload_ranges u;
  end if;
  reserved := private.reserve_uploaded(p_branch, ov, starred);
  insert into private.register_parts (upload_id, created_by, branch_id, overruns, starred, reserved, digest, ranges)
  values (p_upload, auth.uid(), p_branch, ov, cardinality(starred), reserved, key, ranges);
  return jsonb_build_object('starred', cardinality(starred), 'reserved_new', reserved)
      || case when ranges > 0 then jsonb_build_object('ranges', ranges) else '{}'::jsonb end;
end $$;

revoke execute on function public.upload_register_part(text, text, integer, jsonb, jsonb) from public, anon;
grant execute on function public.upload_register_part(text, text, integer, jsonb, jsonb) to authenticated;

create or replace function public.upload_register(p_branch text, p_overruns integer, p_file text, p_ranges jsonb,
                                                  p_starred jsonb, p_upload text default null) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  upload uuid := gen_random_uuid();
  stamp text := private.utc_text(now());
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  began timestamptz := now();
  up private.uploads;
  own text[];
  starred text[];
  numbers bigint;
  ranges integer;
  strays bigint;
  reserved integer;
  parts_starred bigint := 0;
  parts_reserved bigint := 0;
  answer jsonb;
begin
  perform private.require_role(array['sysadmin']);
  if p_ranges is null or jsonb_typeof(p_ranges) <> 'array' or jsonb_array_length(p_ranges) > 10000 then
    perform private.take_ranges(p_ranges); -- refuses with its text
  end if;
  perform private.check_upload_args(p_upload, p_branch, p_file, p_starred, 100000,
    'الحسابات المعلَّمة في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  perform private.lock_branch_uploads(p_branch);
  -- The upload began with its first part, or with this call; answered
  -- once, it is answered the same again.
  if p_upload is not null then
    up := private.upload_began(p_upload, p_branch, 'register', ov);
    if up.summary is not null then
      return up.summary;
    end if;
    began := up.began_at;
  end if;
  starred := private.json_texts(p_starred);
  perform private.take_ranges(p_ranges);
  -- The ranges its parts brought join the call's own.
  if p_upload is not null then
    insert into pg_temp.upload_ranges
    select s.prefix, s.from_serial, s.to_serial, s.stray from private.register_part_ranges s
     where s.upload_id = p_upload and s.created_by = auth.uid() and s.branch_id = p_branch and s.overruns = ov;
    if (select count(*) from pg_temp.upload_ranges) > 100000 then
      perform private.refuse_too_many_ranges();
    end if;
  end if;
  -- A register's ranges do not overlap, and a register of the upload is
  -- either all runs or all strays.
  if exists (select 1 from (select prefix, stray, from_serial,
                                   lag(to_serial) over (partition by prefix order by from_serial, to_serial) as before,
                                   min(stray) over (partition by prefix) <> max(stray) over (partition by prefix) as mixed
                            from pg_temp.upload_ranges) x
             where x.mixed or (x.stray = 0 and x.before >= x.from_serial)) then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;

  own := array(select distinct prefix from pg_temp.upload_ranges where stray = 0);
  select coalesce(sum(to_serial - from_serial + 1), 0), count(*) filter (where stray = 0),
         coalesce(sum(to_serial - from_serial + 1) filter (where stray = 1), 0)
    into numbers, ranges, strays
  from pg_temp.upload_ranges;

  if exists (select 1 from private.register_live l
             where l.branch_id = p_branch and l.overruns = ov and l.began_at > began and l.prefix = any (own)) then
    raise exception using errcode = 'PT409',
      message = 'بدأ بعد هذا الملف رفع ملف آخر للسجل نفسه في هذا الفرع فبقيت مدياته — لم تتغيّر مديات الفرع بهذا الملف';
  end if;

  update public.account_ranges a set deleted = true, updated_at = stamp
   where a.branch_id = p_branch and a.overruns = ov and not a.deleted and a.prefix = any (own);
  delete from pg_temp.upload_ranges u
   where u.stray = 1 and private.range_holds(p_branch, ov, u.prefix, u.from_serial, u.to_serial);
  insert into public.account_ranges (id, overruns, prefix, from_serial, to_serial, stray, upload_id, created_at, updated_at, branch_id)
  select gen_random_uuid()::text, ov, u.prefix, u.from_serial, u.to_serial, u.stray, upload::text, stamp, stamp, p_branch
  from pg_temp.upload_ranges u;
  insert into private.register_live (branch_id, overruns, prefix, upload_id, began_at)
  select p_branch, ov, o, upload::text, began from unnest(own) o
  on conflict (branch_id, overruns, prefix) do update set upload_id = excluded.upload_id, began_at = excluded.began_at;

  reserved := private.reserve_uploaded(p_branch, ov, starred);

  -- The parts stay, so that one sent again is answered with its counts;
  -- their ranges are live now and leave the waiting room.
  if p_upload is not null then
    select coalesce(sum(p.starred), 0), coalesce(sum(p.reserved), 0) into parts_starred, parts_reserved
      from private.register_parts p
     where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov;
    delete from private.register_part_ranges s
     where s.upload_id = p_upload and s.created_by = auth.uid() and s.branch_id = p_branch and s.overruns = ov;
  end if;

  answer := jsonb_build_object('numbers', numbers, 'ranges', ranges, 'starred', cardinality(starred) + parts_starred,
                                'reserved_new', reserved + parts_reserved, 'strays', strays);
  if p_upload is not null then
    update private.uploads u set summary = answer
     where u.upload_id = p_upload and u.created_by = auth.uid() and u.branch_id = p_branch and u.kind = 'register'
       and u.overruns = ov;
  end if;
  insert into public.account_uploads (id, branch_id, kind, overruns, file_name, summary, created_by)
  values (upload, p_branch, 'register', ov, coalesce(p_file, ''), answer, auth.uid());
  return answer;
end $$;
